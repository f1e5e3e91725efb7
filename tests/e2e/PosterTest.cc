/*
 * Posts an article through the built door with different drop files and reads the poster's name
 * back out of the ASCII bulletin. One test varies whether and under which file name the drop file
 * is there, the other varies the case of the names, each with and without the switch that keeps
 * it. Each case gets a fresh node directory, so the bulletin read holds that run's post.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

// The posted-by line of the ASCII bulletin names the poster.
std::string PosterOf(const TempDir& node) {
  const std::string bulletin = node.Read("NEWS.ASC");
  const std::size_t start = bulletin.find("Posted by ");
  // Searching from start skips an earlier " on " with the date; if start is npos this search fails
  // too, and the fallback text is returned.
  const std::size_t end = bulletin.find(" on " + TodayText(), start);
  if (start == std::string::npos || end == std::string::npos) return "(no poster line)";
  // 10 is the length of "Posted by ", so "Posted by John Smith on " followed by the date yields
  // "John Smith".
  return bulletin.substr(start + 10, end - start - 10);
}

TEST(Poster, IsNamedFromTheDropFileWhereTheHostLeavesIt) {
  struct Case {
    const char* what;
    std::string dropFile;
    const char* dropName;
    const char* poster;
  };
  // How the name is made of lines 7 and 8 is the poster identity's own
  // table; these rows are the ways the drop file reaches the built door.
  const Case cases[] = {
      {"file named in lower case", DropFile("JOHN", "SMITH"), "dorinfo1.def", "John Smith"},
      {"one byte: no drop file", "x", "DORINFO1.DEF", "SysOp"},
      {"no drop file", "", "OTHER.DEF", "SysOp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    node.Write("CORVANTO.ASW", "Subject\r\nBody\r\n");
    node.Write(c.dropName, c.dropFile);
    const ProgramResult run = RunDoorIn(node, {});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    EXPECT_EQ(c.poster, PosterOf(node));
  }
}

TEST(Poster, KeepsTheNamesCaseOnlyWithTheDoorsOwnSwitch) {
  struct Case {
    const char* first;
    const char* last;
    const char* capitalised;  // without the switch: as old hosts' capitals need
    const char* asWritten;    // with /KEEPCASE
  };
  // The rows in all capitals or all small letters show that /KEEPCASE still recases such names,
  // word by word, while mixed case such as McDonald stays. The row with outer blanks expects them
  // trimmed both ways, but capitals only with the switch.
  const Case cases[] = {
      {"Mary Ann", "Jones", "Mary ann Jones", "Mary Ann Jones"},
      {"John", "McDonald", "John Mcdonald", "John McDonald"},
      {"JMac", "", "Jmac", "JMac"},
      {"JOHN", "SMITH", "John Smith", "John Smith"},
      {"MARY ANN", "JONES", "Mary ann Jones", "Mary Ann Jones"},
      {"mary ann", "jones", "Mary ann Jones", "Mary Ann Jones"},
      {"  Mary Ann ", " Jones ", "mary ann jones", "Mary Ann Jones"},
  };
  for (const Case& c : cases) {
    for (const bool keepCase : {false, true}) {
      SCOPED_TRACE(std::string(c.first) + "|" + c.last + (keepCase ? " /KEEPCASE" : ""));
      TempDir node;
      node.Write("CORVANTO.ASW", "Subject\r\nBody\r\n");
      node.Write("DORINFO1.DEF", DropFile(c.first, c.last));
      // The switch is passed in small letters, so these runs also need the door to accept it in
      // either case.
      const std::vector<std::string> arguments =
          keepCase ? std::vector<std::string>{"5", "/keepcase"} : std::vector<std::string>{"5"};
      const ProgramResult run = RunDoorIn(node, arguments);
      ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
      EXPECT_EQ(keepCase ? c.asWritten : c.capitalised, PosterOf(node));
    }
  }
}

}  // namespace
}  // namespace corvanto
