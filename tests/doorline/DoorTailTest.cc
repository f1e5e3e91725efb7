/*
 * Checks the command tail of the door as plain strings, without running the door. One part joins
 * an argument list into a tail and ends it with the switch that keeps the case of names; the other
 * rewrites a tail for a waiting entry, with a new text directory and a date. Both must close a
 * value left open before they add a switch, or the switch would become part of that value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorline/DoorTail.h"

namespace corvanto {

namespace {

// Of two /TXTFILES switches the last is rewritten and the first stays. The switch keeps its place
// and its letter case, and is added when the tail has none; /DATED goes to the end.
TEST(DoorTail, AnEntrysTailReachesTheBulletinsAndCarriesTheDate) {
  struct Case {
    const char* tail;
    const char* result;
  };
  // From an entry, "..\..\" is the textfiles directory; every other part
  // of the tail stays as it was.
  const Case cases[] = {
      {"", "/TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5", "5 /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /NOKILL", "5 /NOKILL /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /TXTFILES(TXT)", "5 /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /txtfiles(/srv/bbs/ansis/) /ascii", "5 /txtfiles(..\\..\\) /ascii /DATED(12-24-2026)"},
      {"/TXTFILES(A) /TXTFILES(B)", "/TXTFILES(A) /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /TXTFILES(C:\\BBS\\TEXT)", "5 /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /TXTFILES()", "5 /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /TXTFILES(TXT", "5 /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      // A value that runs to the end keeps its end when switches are added.
      {"5 /ALTERNATE(DAILY", "5 /ALTERNATE(DAILY) /TXTFILES(..\\..\\) /DATED(12-24-2026)"},
      {"5 /TXTFILES(TXT) /ALTERNATE(DAILY",
       "5 /TXTFILES(..\\..\\) /ALTERNATE(DAILY) /DATED(12-24-2026)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(c.result, TailInWaitingEntry(c.tail, "..\\..\\", "12-24-2026"));
  }
}

TEST(DoorTail, JoinsTheArgumentsAsTheDoorDoes) {
  EXPECT_EQ("", JoinDoorArguments({}));
  EXPECT_EQ("5 /TXTFILES(my text)", JoinDoorArguments({"5", "/TXTFILES(my", "text)"}));
  // An empty argument still gets its separator, hence two blanks.
  EXPECT_EQ("5  /NOKILL", JoinDoorArguments({"5", "", "/NOKILL"}));
}

TEST(DoorTail, EndsWithTheSwitchThatKeepsTheNamesCase) {
  struct Case {
    std::vector<std::string> arguments;
    const char* tail;
  };
  // A /KEEPCASE in any letter case and at any place is enough, and no second one is added.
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
