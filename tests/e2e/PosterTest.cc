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
  const std::size_t end = bulletin.find(" on " + TodayText(), start);
  if (start == std::string::npos || end == std::string::npos) return "(no poster line)";
  return bulletin.substr(start + 10, end - start - 10);
}

TEST(Poster, IsNamedFromTheDropFileAsHostsWriteIt) {
  struct Case {
    const char* what;
    std::string dropFile;
    const char* dropName;
    const char* poster;
  };
  const Case cases[] = {
      {"upper case, CR LF", DropFile("FIRST", "LAST"), "DORINFO1.DEF", "First Last"},
      {"last name empty", DropFile("first", ""), "DORINFO1.DEF", "First"},
      {"last name of blanks", DropFile("FIRST", "   "), "DORINFO1.DEF", "First"},
      {"two words each", DropFile("TWO WORDS", "AND MORE"), "DORINFO1.DEF", "Two words And more"},
      {"first name after a blank", DropFile(" FIRST", "LAST"), "DORINFO1.DEF", "first Last"},
      {"first name empty", DropFile("", "LAST"), "DORINFO1.DEF", " Last"},
      {"both empty", DropFile("", ""), "DORINFO1.DEF", ""},
      {"LF alone, 12 lines", DropFile("JOHN", "SMITH", 12, "\n"), "DORINFO1.DEF", "John Smith"},
      {"LF alone, 13 lines", DropFile("JOHN", "SMITH", 13, "\n"), "DORINFO1.DEF", "John Smith"},
      {"CR LF, 13 lines", DropFile("JOHN", "SMITH", 13), "DORINFO1.DEF", "John Smith"},
      {"a handle on line 7", DropFile("NIGHTOWL", ""), "DORINFO1.DEF", "Nightowl"},
      {"file named in lower case", DropFile("JOHN", "SMITH"), "dorinfo1.def", "John Smith"},
      {"CP437 first letter", DropFile("\x90LAN", "VITAL"), "DORINFO1.DEF", "\x90lan Vital"},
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

}  // namespace
}  // namespace corvanto
