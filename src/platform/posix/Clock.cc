/*
 * Turns the system clock or a file's modification stamp into local calendar fields.
 */
#include "platform/Clock.h"

#include <ctime>

namespace corvanto {

CalendarDate SystemLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalTime SystemLocalTime() {
  // One reading gives both date and time, so they cannot straddle midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LocalTime{CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                   local.tm_hour, local.tm_min, local.tm_sec};
}

LocalTime LocalTimeOfModified(std::int64_t modified) {
  // Nanoseconds become whole seconds, the fraction dropped: 1,500,000,000 gives 1.
  const auto seconds = static_cast<std::time_t>(modified / 1'000'000'000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return LocalTime{CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                   local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace corvanto
