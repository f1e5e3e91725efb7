/*
 * Supplies local dates and times, UTC time, steady milliseconds and the run's wait limit, and
 * formats times as text. Local values come from the per-system functions unless a fixed date is
 * set; that one shared pointer changes the date alone, and neither the UTC time nor the steady
 * clock looks at it.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace corvanto {

CalendarDate SystemLocalDate();  // one definition per OS
LocalTime SystemLocalTime();     // one definition per OS

namespace {
// Not owned: the date pointed to must outlive its use, since it is read anew at each call.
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
  // The remainders bound each field's width, so even out-of-range values fit in `text`; year 12026
  // prints as 2026.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.date.year % 10000,
                time.date.month % 100, time.date.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100);
  return text;
}

std::string StampText(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", time.date.year % 10000,
                time.date.month % 100, time.date.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100);
  return text;
}

std::string AtomTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // If the conversion fails, `utc` stays zeroed and the text reads 1900-01-00T00:00:00Z.
  if (const std::tm* converted = std::gmtime(&now)) utc = *converted;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

int WaitLimitOf(const char* value) {
  if (value == nullptr || *value == '\0') return kWaitLimitSeconds;
  int seconds = 0;
  for (const char* digit = value; *digit != '\0'; ++digit) {
    // Testing the limit before multiplying keeps `seconds` at 299 or less, so long digit strings
    // cannot overflow; "007" gives 7.
    if (*digit < '0' || *digit > '9' || seconds >= kWaitLimitSeconds) return kWaitLimitSeconds;
    seconds = seconds * 10 + (*digit - '0');
  }
  return seconds >= 1 && seconds < kWaitLimitSeconds ? seconds : kWaitLimitSeconds;
}

int WaitLimitSeconds() {
  static const int seconds = WaitLimitOf(std::getenv(kTestWaitVariable));
  return seconds;
}

void UseFixedDate(const CalendarDate* date) { fixedDate = date; }

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace corvanto
