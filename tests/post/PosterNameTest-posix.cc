// The caller's name as each host's drop file holds it, through corvanto-post
// and the built door on a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;

// The poster of the article that a caller posts with `dropFile` at `name`.
std::string PostedPoster(const std::string& name, const std::string& dropFile,
                         const std::vector<std::string>& options) {
  TempDir start;
  TempDir temp;
  fs::create_directories(start.path() / "TXT");
  fs::create_directories((start.path() / name).parent_path());
  WriteBytes(start.path() / name, dropFile);
  // This terminal answers no probe of its character set, so cp437 is what
  // the probe would settle on: named, the run skips the probe's wait.
  std::vector<std::string> arguments = {"--charset", "cp437"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"5", "/TXTFILES(TXT)"});
  CallerOnTerminal caller(kPost, arguments, start.path(), {{"TMPDIR", temp.path().string()}});
  if (!caller.WaitForText("Subject: ", 10)) return "(no prompt) " + caller.output();
  caller.Type("Net meeting\rAt the library at 7.\r/S\r");
  if (caller.ExitWithin(30) != 0) return "(failed) " + caller.output();
  EXPECT_EQ(dropFile, ReadBytes(start.path() / name));  // the host's file is left as it was
  const std::string bulletin = ReadBytes(start.path() / "TXT" / "NEWS.ASC");
  const std::size_t begin = bulletin.find("Posted by ");
  const std::size_t end = bulletin.find(" on ", begin);
  if (begin == std::string::npos || end == std::string::npos) return "(no poster line)";
  return bulletin.substr(begin + 10, end - begin - 10);
}

// The name goes in first, so a `name` containing SPARKY would be changed again by the handle's
// replacement.
std::string DoorSysNamed(const std::string& name, const std::string& handle) {
  return ReplaceAll(ReplaceAll(DoorSys(), "John Smith", name), "SPARKY", handle);
}

std::string ChainTxtNamed(const std::string& name, const std::string& handle) {
  return ReplaceAll(ReplaceAll(ChainTxt(), "John Smith", name), "SPARKY", handle);
}

TEST(PosterName, IsPostedAsTheHostHoldsIt) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    std::vector<std::string> options;
    const char* poster;
  };
  const std::vector<std::string> handle = {"--poster", "handle"};
  const Case cases[] = {
      {"DOOR32.SYS, mixed case", "DOOR32.SYS", Door32Sys("Mary Ann Jones"), {}, "Mary Ann Jones"},
      {"DOOR32.SYS, capitals", "DOOR32.SYS", Door32Sys("MARY ANN JONES"), {}, "Mary Ann Jones"},
      {"DOOR32.SYS, small letters",
       "DOOR32.SYS",
       Door32Sys("mary ann jones"),
       {},
       "Mary Ann Jones"},
      {"DOOR32.SYS, handle", "DOOR32.SYS", Door32Sys("John Smith", "JMac"), handle, "JMac"},
      {"DOOR.SYS, mixed case",
       "DOOR.SYS",
       DoorSysNamed("John McDonald", "JMac"),
       {},
       "John McDonald"},
      {"DOOR.SYS, capitals",
       "DOOR.SYS",
       DoorSysNamed("JOHN MCDONALD", "JMAC"),
       {},
       "John Mcdonald"},
      {"DOOR.SYS, handle in small letters", "DOOR.SYS", DoorSysNamed("John Smith", "jmac"), handle,
       "Jmac"},
      {"CHAIN.TXT, mixed case",
       "CHAIN.TXT",
       ChainTxtNamed("John McDonald", "JMac"),
       {},
       "John McDonald"},
      {"CHAIN.TXT, small letters",
       "CHAIN.TXT",
       ChainTxtNamed("john mcdonald", "jmac"),
       {},
       "John Mcdonald"},
      {"CHAIN.TXT, handle", "CHAIN.TXT", ChainTxtNamed("John Smith", "JMac"), handle, "JMac"},
      // The host's own DORINFO1.DEF where the door reads it, and one it cannot.
      {"DORINFO1.DEF, mixed case",
       "DORINFO1.DEF",
       DropFile("Mary Ann", "Jones"),
       {},
       "Mary Ann Jones"},
      {"DORINFO1.DEF, capitals",
       "DORINFO1.DEF",
       DropFile("MARY ANN", "JONES"),
       {},
       "Mary Ann Jones"},
      {"DORINFO1.DEF, small letters",
       "DORINFO1.DEF",
       DropFile("john", "mcdonald"),
       {},
       "John Mcdonald"},
      {"DORINFO2.DEF, mixed case",
       "DORINFO2.DEF",
       DropFile("John", "McDonald"),
       {},
       "John McDonald"},
      // A name longer than the posted-by row holds is cut to fit the box.
      {"DOOR32.SYS, a name too long for the box",
       "DOOR32.SYS",
       Door32Sys("Alexandria Bartholomew Montgomery-Fitzwilliams of Wessex"),
       {},
       "Alexandria Bartholomew Montgomery-Fitzwill"},
      {"DORINFO1.DEF, cut at a blank",
       "DORINFO1.DEF",
       DropFile("Bartholomew Montgomery-Fitzwilliams", "Ashby Jr. of Wessex"),
       {},
       "Bartholomew Montgomery-Fitzwilliams Ashby"},
      {"dorinfo1.def of WWIV's alias mode",
       "node1/dorinfo1.def",
       DropFile("JMac", "", 12, "\n"),
       {"--dropfile", "node1/dorinfo1.def"},
       "JMac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.poster, PostedPoster(c.file, c.bytes, c.options));
  }
}

}  // namespace
}  // namespace corvanto
