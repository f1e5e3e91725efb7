#pragma once

#include <cstdint>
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

/// The local time of a file's time of change (FileStatus::modified, in the
/// system's own ticks).
LocalTime LocalTimeOfModified(std::int64_t modified);

/// `time` as "YYYY-MM-DD HH:MM:SS", as the log and the waiting room show it.
std::string TimeText(const LocalTime& time);

/// `time` as "YYYYMMDD-HHMMSS", the stamp that orders backups and waiting
/// entries by name.
std::string StampText(const LocalTime& time);

/// The UTC time now as "YYYY-MM-DDTHH:MM:SSZ", as the Atom feed dates it.
std::string AtomTimeNow();

/// Milliseconds on a clock that only goes forward, from an unnamed start:
/// what the log's durations are measured by.
std::int64_t SteadyMilliseconds();

/// The longest a run waits for another run's lock, and for a key after a
/// stop: 30 seconds.
inline constexpr int kWaitLimitSeconds = 30;

/// The environment variable by which tests make the waits shorter.
inline constexpr const char* kTestWaitVariable = "CORVANTO_TEST_WAIT";

/// The wait limit that `value` (the text of kTestWaitVariable; nullptr:
/// none) gives: a whole number of seconds from 1 to 29, or else
/// kWaitLimitSeconds.
int WaitLimitOf(const char* value);

/// This run's wait limit in seconds, WaitLimitOf this process's
/// environment, read at the first call.
int WaitLimitSeconds();

/// Tests only: makes LocalDate give `date`; nullptr restores the clock.
void UseFixedDate(const CalendarDate* date);

}  // namespace corvanto
