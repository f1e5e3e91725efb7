#include "platform/Clock.h"

namespace corvanto {

CalendarDate SystemLocalDate();  // one definition per OS
LocalTime SystemLocalTime();     // one definition per OS

namespace {
const CalendarDate* fixedDate = nullptr;
}  // namespace

CalendarDate LocalDate() { return fixedDate ? *fixedDate : SystemLocalDate(); }

LocalTime LocalTimeNow() {
  LocalTime now = SystemLocalTime();
  if (fixedDate) now.date = *fixedDate;
  return now;
}

void UseFixedDate(const CalendarDate* date) { fixedDate = date; }

}  // namespace corvanto
