/*
 * Checks how the command tail for the door is put together: joining the arguments, pointing
 * /TXTFILES at the start directory for a run from another directory, and adding /KEEPCASE. Each
 * table gives the input and the exact text expected.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "post/DoorTail.h"

namespace corvanto {

// The door's tail as a test prints it.
void PrintTo(const std::optional<std::string>& tail, std::ostream* out) {
  *out << (tail ? "\"" + *tail + "\"" : std::string("nothing"));
}

namespace {

TEST(DoorTail, KeepsTheTextfilesDirectoryOfTheStartDirectory) {
  struct Case {
    const char* tail;
    const char* startName;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"", "START\\", "/TXTFILES(START\\)"},
      {"5", "START\\", "5 /TXTFILES(START\\)"},
      {"5 /NOKILL", "START\\", "5 /NOKILL /TXTFILES(START\\)"},
      {"5 /TXTFILES(TXT)", "START\\", "5 /TXTFILES(START\\TXT)"},
      {"5 /txtfiles(..\\text\\) /ansi", "START\\", "5 /txtfiles(START\\..\\text\\) /ansi"},
      {"/TXTFILES(A) /TXTFILES(B)", "START\\", "/TXTFILES(A) /TXTFILES(START\\B)"},
      {"5 /TXTFILES(/srv/bbs/text/)", "START\\", "5 /TXTFILES(/srv/bbs/text/)"},
      {"5 /TXTFILES(\\BBS\\TEXT)", "START\\", "5 /TXTFILES(\\BBS\\TEXT)"},
      {"5 /TXTFILES(C:\\BBS\\TEXT)", "START\\", "5 /TXTFILES(C:\\BBS\\TEXT)"},
      {"5 /TXTFILES()", "START\\", "5 /TXTFILES()"},
      {"5 /TXTFILES(TXT", "START\\", "5 /TXTFILES(START\\TXT"},
      // A value that runs to the end keeps its end when the switch is added.
      {"5 /ALTERNATE(DAILY", "START\\", "5 /ALTERNATE(DAILY) /TXTFILES(START\\)"},
      {"5 /TXTFILES(TXT)", "C:\\BBS\\NODE1\\", "5 /TXTFILES(C:\\BBS\\NODE1\\TXT)"},
      {"5", "C:\\HELPDESK\\BBS\\", std::nullopt},
      {"5", "C:\\BBS (OLD)\\", std::nullopt},
      {"5 /TXTFILES(TXT)", "\\\\SERVER\\WHAT?\\", std::nullopt},
      {"5 /TXTFILES(C:\\TEXT)", "C:\\HELP\\", "5 /TXTFILES(C:\\TEXT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(c.result, TailForOtherDirectory(c.tail, c.startName));
  }
}

TEST(DoorTail, JoinsTheArgumentsAsTheDoorDoes) {
  EXPECT_EQ("", JoinDoorArguments({}));
  EXPECT_EQ("5 /TXTFILES(my text)", JoinDoorArguments({"5", "/TXTFILES(my", "text)"}));
  // An empty argument still gets its separator, hence the two blanks.
  EXPECT_EQ("5  /NOKILL", JoinDoorArguments({"5", "", "/NOKILL"}));
}

TEST(DoorTail, EndsWithTheSwitchThatKeepsTheNamesCase) {
  struct Case {
    std::vector<std::string> arguments;
    const char* tail;
  };
  // An open parenthesis is closed first, otherwise the new switch would become part of the value.
  // A switch already there, in either case and at any place, is not added again.
  const Case cases[] = {
      {{}, "/KEEPCASE"},
      {{"5"}, "5 /KEEPCASE"},
      {{"5", "/TXTFILES(my", "text)"}, "5 /TXTFILES(my text) /KEEPCASE"},
      {{"5", "/TXTFILES(TXT"}, "5 /TXTFILES(TXT) /KEEPCASE"},  // not part of the value
      {{"5", "/keepcase"}, "5 /keepcase"},
      {{"/KEEPCASE", "5"}, "/KEEPCASE 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(c.tail, DoorTailOf(c.arguments));
  }
}

}  // namespace
}  // namespace corvanto
