/*
 * Checks DayNumber against known dates: day 0 is 1 January 1970, and the pairs around 29 February
 * 2000 and New Year 2027 must be consecutive.
 */
#include <gtest/gtest.h>

#include "admin/BoardChanges.h"

namespace corvanto {
namespace {

TEST(DayNumber, CountsTheDaysOfTheCalendar) {
  struct Case {
    CalendarDate date;
    long day;
  };
  const Case cases[] = {
      {{1970, 1, 1}, 0},     {{1970, 3, 1}, 59},      {{2000, 2, 29}, 11016},
      {{2000, 3, 1}, 11017}, {{2026, 12, 31}, 20818}, {{2027, 1, 1}, 20819},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(c.day, DayNumber(c.date));
  }
}

}  // namespace
}  // namespace corvanto
