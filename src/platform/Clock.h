#pragma once

namespace corvanto {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

/// Today's date on the local clock (localtime).
CalendarDate LocalDate();

/// Tests only: makes LocalDate give `date`; nullptr restores the clock.
void UseFixedDate(const CalendarDate* date);

}  // namespace corvanto
