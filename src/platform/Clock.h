#pragma once

#include <string>

namespace corvanto {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

/// A moment on the local clock, to the second.
struct LocalTime {
  CalendarDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 60
};

/// Today's date on the local clock (localtime).
CalendarDate LocalDate();

/// The local time now; the date is LocalDate's, so a fixed date holds here too.
LocalTime LocalTimeNow();

/// `time` as "YYYY-MM-DD HH:MM:SS", as the log and the waiting room show it.
std::string TimeText(const LocalTime& time);

/// `time` as "YYYYMMDD-HHMMSS", the stamp that orders backups and waiting
/// entries by name.
std::string StampText(const LocalTime& time);

/// The UTC time now as "YYYY-MM-DDTHH:MM:SSZ", as the Atom feed dates it.
std::string AtomTimeNow();

/// Tests only: makes LocalDate give `date`; nullptr restores the clock.
void UseFixedDate(const CalendarDate* date);

}  // namespace corvanto
