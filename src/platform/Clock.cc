/*
 * Gives the local date and time from the system's clock, with a fixed date standing in for today's
 * when one is set, and formats a moment as text.
 */
#include "platform/Clock.h"

#include <cstdio>

namespace corvanto {

CalendarDate SystemLocalDate();  // one definition per OS
LocalTime SystemLocalTime();     // one definition per OS

namespace {
// Borrowed, not copied: the date must outlive its use here.
const CalendarDate* fixedDate = nullptr;
}  // namespace

CalendarDate LocalDate() { return fixedDate ? *fixedDate : SystemLocalDate(); }

LocalTime LocalTimeNow() {
  LocalTime now = SystemLocalTime();
  if (fixedDate) now.date = *fixedDate;
  return now;
}

std::string TimeText(const LocalTime& time) {
  char text[32];
  // The remainders bound each field so that the text fits: year 12026 prints as 2026.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.date.year % 10000,
                time.date.month % 100, time.date.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100);
  return text;
}

void UseFixedDate(const CalendarDate* date) { fixedDate = date; }

}  // namespace corvanto
