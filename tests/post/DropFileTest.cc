#include "post/DropFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "post/HostDropFiles.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

TEST(DropFile, IsFoundByTheNamesHostsWrite) {
  struct Case {
    std::vector<std::string> files;
    const char* found;  // "" for none
  };
  const Case cases[] = {
      {{"DOOR32.SYS"}, "DOOR32.SYS"},
      {{"door32.sys"}, "door32.sys"},
      {{"dorinfo1.def"}, "dorinfo1.def"},
      {{"DORINFO2.DEF"}, "DORINFO2.DEF"},
      {{"DORINFO0.DEF"}, "DORINFO0.DEF"},
      {{"DORINFOa.DEF"}, "DORINFOa.DEF"},
      {{"DORINFOA.DEF"}, "DORINFOA.DEF"},
      {{"DORINFO10.DEF"}, "DORINFO10.DEF"},
      {{"DOOR.SYS"}, "DOOR.SYS"},
      {{"chain.txt"}, "chain.txt"},
      {{"DOOR.SYS", "DORINFO2.DEF", "DOOR32.SYS", "CHAIN.TXT"}, "DOOR32.SYS"},
      {{"DORINFO2.DEF", "DORINFO1.DEF"}, "DORINFO1.DEF"},
      {{"CHAIN.TXT", "DOOR.SYS"}, "DOOR.SYS"},
      {{"DORINFO.DEF", "DORINFO123.DEF", "DORINFO-.DEF", "DOOR32.TXT"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    TempDir node;
    for (const std::string& name : c.files) node.Write(name, Door32Sys());
    const std::optional<fs::path> found = FindDropFile(node.path());
    EXPECT_EQ(std::string(c.found), found ? found->filename().string() : "");
  }
}

TEST(DropFile, LinesEndAtCrAtLfOrAtBoth) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {std::string("a\0b\r\nc\x1A" "d\r\n", 10), {"ab", "c"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.lines, SplitDropFileLines(c.bytes));
  }
}

TEST(DropFile, NamesTheCallerAsTheHostMeantIt) {
  struct Case {
    const char* name;
    const char* fileName;
    std::string bytes;
    PosterChoice choice;
    const char* caller;
  };
  const Case cases[] = {
      {"DOOR32.SYS real name", "DOOR32.SYS", Door32Sys(), PosterChoice::RealName, "John Smith"},
      {"DOOR32.SYS handle", "DOOR32.SYS", Door32Sys(), PosterChoice::Handle, "SPARKY"},
      {"DOOR32.SYS without a real name", "DOOR32.SYS", Door32Sys("", "SPARKY"),
       PosterChoice::RealName, "SPARKY"},
      {"DOOR32.SYS without a handle", "door32.sys", Door32Sys("John Smith", "  "),
       PosterChoice::Handle, "John Smith"},
      {"DOOR32.SYS, LF alone", "DOOR32.SYS", Door32Sys("John Smith", "SPARKY", "\n"),
       PosterChoice::RealName, "John Smith"},
      {"ENiGMA's DORINFO", "DORINFO1.DEF", EnigmaDorInfo(), PosterChoice::RealName, "John"},
      {"Synchronet's DORINFO", "DORINFO1.DEF", SynchronetDorInfo("\n"), PosterChoice::RealName,
       "JOHN SMITH"},
      {"WWIV's alias DORINFO", "dorinfo1.def", WwivAliasDorInfo(), PosterChoice::Handle,
       "JOHN SMITH"},
      {"WWIV's real-name DORINFO", "dorinfo1.def", WwivRealNameDorInfo(), PosterChoice::RealName,
       "John Smith"},
      {"Envy's DORINFO", "dorinfo1.def", EnvyDorInfo(), PosterChoice::RealName, "John Smith"},
      {"DOOR.SYS real name", "DOOR.SYS", DoorSys(), PosterChoice::RealName, "John Smith"},
      {"DOOR.SYS handle", "DOOR.SYS", DoorSys("\n"), PosterChoice::Handle, "SPARKY"},
      {"a short DOOR.SYS without the handle line", "DOOR.SYS",
       Lines({"COM1:", "0", "0", "0", "0", "0", "0", "0", "0", "John Smith"}),
       PosterChoice::Handle, "John Smith"},
      {"CHAIN.TXT real name", "CHAIN.TXT", ChainTxt(), PosterChoice::RealName, "John Smith"},
      {"CHAIN.TXT handle", "chain.txt", ChainTxt(), PosterChoice::Handle, "SPARKY"},
      {"control bytes become blanks", "DOOR32.SYS", Door32Sys("\x1B[2JJohn\x01Smith", "x"),
       PosterChoice::RealName, "[2JJohn Smith"},
      {"a short file names nobody", "DOOR32.SYS", Lines({"2", "5"}), PosterChoice::RealName, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write(c.fileName, c.bytes);
    const std::optional<DropFile> dropFile = ReadDropFile(node.path() / c.fileName);
    ASSERT_TRUE(dropFile.has_value());
    EXPECT_EQ(c.caller, CallerNameOf(*dropFile, c.choice));
  }
}

TEST(DropFile, AMissingOrUnknownFileIsNoDropFile) {
  TempDir node;
  node.Write("USERINFO.DAT", Door32Sys());
  fs::create_directory(node.path() / "DOOR.SYS");
  EXPECT_FALSE(ReadDropFile(node.path() / "DOOR32.SYS").has_value());
  EXPECT_FALSE(ReadDropFile(node.path() / "USERINFO.DAT").has_value());
  EXPECT_FALSE(ReadDropFile(node.path() / "DOOR.SYS").has_value());
}

}  // namespace
}  // namespace corvanto
