/*
 * Checks how a host's drop file is found and what is read from it. FindDropFile picks a file in
 * the node's directory by name, ReadDropFile loads it or stops with a reason, and small functions
 * then take the caller's name, socket handle, screen rows, security level or the sysop's name from
 * the result. The sample files come from helpers that imitate several hosts' formats, and each
 * case works in a fresh TempDir.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "post/DropFile.h"
#include "post/HostDropFiles.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Case does not matter, and the name found is given back as it is spelled on disk. With several
// files present DOOR32.SYS comes first, DORINFO1.DEF goes before DORINFO2.DEF, and DOOR.SYS before
// CHAIN.TXT. DORINFO takes one letter or a number such as 10, but not 123, a dash or nothing.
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
    // All files get the same DOOR32.SYS text, whatever their name, since the search is expected to
    // go by name.
    for (const std::string& name : c.files) node.Write(name, Door32Sys());
    const std::optional<fs::path> found = FindDropFile(node.path().string());
    EXPECT_EQ(std::string(c.found), found ? found->filename().string() : "");
  }
}

TEST(DropFile, WithTheNodeTakesThatNodesDorInfoAlone) {
  // DayDream writes dorinfo<node>.def and leaves it behind, so another
  // node's file (DORINFO1.DEF first of all) names another node's caller.
  struct Case {
    std::vector<std::string> files;
    unsigned node;
    const char* found;  // "" for none
  };
  // Node 2 with only the files of nodes 1 and 3 finds nothing rather than a wrong caller, while
  // node 3 falls back to DOOR.SYS. A DOOR32.SYS still goes before the node's own DORINFO file.
  const Case cases[] = {
      {{"dorinfo1.def", "dorinfo2.def"}, 2, "dorinfo2.def"},
      {{"dorinfo1.def", "dorinfo2.def"}, 1, "dorinfo1.def"},
      {{"dorinfo1.def", "dorinfo3.def"}, 2, ""},
      {{"dorinfo1.def", "DORINFO12.DEF"}, 12, "DORINFO12.DEF"},
      {{"dorinfo1.def", "dorinfo2.def", "DOOR.SYS"}, 3, "DOOR.SYS"},
      {{"DOOR32.SYS", "dorinfo2.def"}, 2, "DOOR32.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files) + " node " + std::to_string(c.node));
    TempDir node;
    for (const std::string& name : c.files) node.Write(name, Door32Sys());
    const std::optional<fs::path> found = FindDropFile(node.path().string(), c.node);
    EXPECT_EQ(std::string(c.found), found ? found->filename().string() : "");
  }
}

TEST(DropFile, LinesEndAtCrAtLfOrAtBoth) {
  struct Case {
    std::string bytes;
    const char* caller;
  };
  const std::string head = "2\r5\n38400\r\nTest BBS\n1\r";
  // A blank real name falls back to the handle. The last case gives its length, 14, because the
  // zero byte inside would end the literal early; that byte is dropped, so "Jo", zero, "hn" reads
  // as "John".
  const Case cases[] = {
      {head + "John Smith\r\nSPARKY\r\n", "John Smith"},
      {head + "John Smith\nSPARKY\n", "John Smith"},
      {head + "John Smith\rSPARKY", "John Smith"},
      {head + " \nSPARKY\n", "SPARKY"},
      {head + std::string("Jo\0hn\r\nSPARKY\x1A", 14), "John"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    TempDir node;
    node.Write("DOOR32.SYS", c.bytes);
    EXPECT_EQ(c.caller, CallerNameOf(ReadDropFile((node.path() / "DOOR32.SYS").string()),
                                     PosterChoice::RealName));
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
  // Each choice falls back to the other name when its own is blank or its line is absent, and only
  // two blank names give an empty result. In the control byte case ESC turns into a leading blank
  // that is trimmed, and 01h into the blank between the names.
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
       Lines({"COM1:", "0", "0", "0", "0", "0", "0", "0", "0", "John Smith"}), PosterChoice::Handle,
       "John Smith"},
      {"CHAIN.TXT real name", "CHAIN.TXT", ChainTxt(), PosterChoice::RealName, "John Smith"},
      {"CHAIN.TXT handle", "chain.txt", ChainTxt(), PosterChoice::Handle, "SPARKY"},
      {"control bytes become blanks", "DOOR32.SYS", Door32Sys("\x1B[2JJohn\x01Smith", "x"),
       PosterChoice::RealName, "[2JJohn Smith"},
      {"empty name lines name nobody", "DOOR32.SYS", Door32Sys("  ", ""), PosterChoice::RealName,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write(c.fileName, c.bytes);
    // The path keeps the case's own file name because the name decides which layout the lines are
    // read by.
    EXPECT_EQ(c.caller, CallerNameOf(ReadDropFile((node.path() / c.fileName).string()), c.choice));
  }
}

TEST(DropFile, DOOR32SYSNamesTheCallersSocketForTelnetAlone) {
  struct Case {
    const char* name;
    const char* fileName;
    std::vector<std::string> lines;
    std::optional<std::uint64_t> handle;
  };
  // The lines from the third on stay the same, so the cases differ in the first two alone: the
  // connection type and the handle.
  const std::vector<std::string> rest = {"38400", "Test BBS", "1", "John Smith", "SPARKY"};
  const auto door32 = [&rest](const char* commType, const char* handle) {
    std::vector<std::string> lines{commType, handle};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
  };
  // Only type 2, telnet, gives a handle. 18446744073709551 does not fit 32 bits but must come
  // through whole; twenty nines exceed the 64-bit maximum of 18446744073709551615 and give
  // nothing. The DORINFO file also starts with 2 and 5, and must not be taken for a DOOR32.SYS.
  const Case cases[] = {
      {"telnet", "DOOR32.SYS", door32("2", "1234"), 1234},
      {"telnet, blanks around", "door32.sys", door32(" 2 ", " 7 "), 7},
      {"a Windows handle", "DOOR32.SYS", door32("2", "18446744073709551"), 18446744073709551u},
      {"local", "DOOR32.SYS", door32("0", "0"), std::nullopt},
      {"serial", "DOOR32.SYS", door32("1", "3"), std::nullopt},
      {"no number", "DOOR32.SYS", door32("2", "COM1"), std::nullopt},
      {"too large", "DOOR32.SYS", door32("2", "99999999999999999999"), std::nullopt},
      {"a DORINFO file",
       "DORINFO1.DEF",
       {"2", "5", "", "COM1", "0", "0", "John", "Smith", "", "1", "30", "60"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write(c.fileName, Lines(c.lines));
    EXPECT_EQ(c.handle, TelnetHandleOf(ReadDropFile((node.path() / c.fileName).string())));
  }
}

TEST(DropFile, DOOR_SYSGivesTheCallersScreenRowsOnLine21) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* line21;
    std::optional<int> rows;
  };
  // 24 and 50 are taken, while 3 and 999 count as no answer, just like text. The DORINFO file has
  // 24 on the same line and still gives nothing, since the line has this meaning in DOOR.SYS
  // alone.
  const Case cases[] = {
      {"24 rows", "DOOR.SYS", "24", 24},
      {"blanks around", "door.sys", " 50 ", 50},
      {"too few to page", "DOOR.SYS", "3", std::nullopt},
      {"too many", "DOOR.SYS", "999", std::nullopt},
      {"no number", "DOOR.SYS", "Y", std::nullopt},
      {"a DORINFO file", "DORINFO1.DEF", "24", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines(36, "John Smith");
    lines[20] = c.line21;
    TempDir node;
    node.Write(c.fileName, Lines(lines));
    EXPECT_EQ(c.rows, ScreenRowsOf(ReadDropFile((node.path() / c.fileName).string())));
  }
}

// What the board's rules ask of the drop file: the caller's level and the
// sysop's name, where each kind of file has them.
TEST(DropFile, GivesTheCallersLevelAndTheSysopsNameWhereItsKindHoldsThem) {
  struct Case {
    const char* name;
    const char* fileName;
    std::string bytes;
    std::optional<std::uint64_t> level;
    const char* sysop;
  };
  // A level of 0 is a real answer and differs from none, which the DOOR32.SYS that ends after its
  // seventh line gives. Kinds that do not hold the sysop's name give an empty one. Where the
  // sysop's last name is blank, no blank may trail after the first.
  const Case cases[] = {
      {"DOOR32.SYS", "DOOR32.SYS", Door32Sys(), 30, ""},
      {"DOOR32.SYS ending at the name", "DOOR32.SYS",
       Lines({"2", "5", "38400", "Test BBS", "1", "John Smith", "SPARKY"}), std::nullopt, ""},
      {"ENiGMA's DORINFO1.DEF", "DORINFO1.DEF", EnigmaDorInfo(), 30, "Sam"},
      {"Synchronet's DORINFO1.DEF", "DORINFO1.DEF", SynchronetDorInfo("\n"), 50, "SAM SYSOP"},
      {"Envy's DORINFO1.DEF, its sysop's last name a blank", "DORINFO1.DEF", EnvyDorInfo(), 10,
       "Sam Sysop"},
      {"DOOR.SYS", "DOOR.SYS", DoorSys(), 0, "Sam Sysop"},
      {"CHAIN.TXT", "CHAIN.TXT", ChainTxt(), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write(c.fileName, c.bytes);
    // Read once and asked twice: both answers come from the same loaded file.
    const DropFile dropFile = ReadDropFile((node.path() / c.fileName).string());
    EXPECT_EQ(c.level, SecurityLevelOf(dropFile));
    EXPECT_EQ(c.sysop, SysopNameOf(dropFile));
  }
}

// The reason goes into the sysop's log; the caller is never asked in vain.
TEST(DropFile, ADropFileThatCannotServeIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    const char* fileName;
    std::string bytes;   // "": none written; "DIR": a directory
    const char* reason;  // after the file's path; "" for a line too long
    int longLine = 0;    // that line's number
  };
  // Far beyond the 1024 bytes a line may have, as the expected message says.
  const std::string longName(40000, 'J');
  const Case cases[] = {
      {"missing", "DOOR32.SYS", "", " is missing"},
      {"a directory", "DOOR.SYS", "DIR", " is not a file"},
      {"a name no host writes", "USERINFO.DAT", Door32Sys(),
       " is none of DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF, DOOR.SYS, CHAIN.TXT"},
      {"DORINFO1.DEF of two lines", "DORINFO1.DEF", Lines({"Test BBS", "Sam"}),
       " ends after line 2: its kind names the caller on lines 7 and 8"},
      {"DOOR32.SYS cut before the handle", "DOOR32.SYS", Lines({"2", "5", "0", "B", "1", "Jo"}),
       " ends after line 6: its kind names the caller on lines 6 and 7"},
      {"a 40,000-byte name", "DOOR32.SYS", Door32Sys(longName), "", 6},
      {"a 40,000-byte first line", "DOOR.SYS", std::string(40000, '1') + "\r\n" + DoorSys(), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    // "DIR" makes a directory under the drop file's name, and empty bytes leave the node's
    // directory without one.
    if (c.bytes == "DIR") {
      fs::create_directory(node.path() / c.fileName);
    } else if (!c.bytes.empty()) {
      node.Write(c.fileName, c.bytes);
    }
    const std::string path = (node.path() / c.fileName).string();
    // Looks at the first character of the reason: an empty one starts with the terminating zero,
    // which is false and selects the message about a long line.
    const std::string expected = *c.reason
                                     ? "the drop file " + path + c.reason
                                     : "line " + std::to_string(c.longLine) + " of the drop file " +
                                           path + " is longer than 1024 bytes";
    // Compares the whole message, path included, so a changed wording in ReadDropFile has to be
    // changed here too.
    EXPECT_EQ(expected,
              StopMessageOf([&] { (void)ReadDropFile((node.path() / c.fileName).string()); }));
  }
}

}  // namespace
}  // namespace corvanto
