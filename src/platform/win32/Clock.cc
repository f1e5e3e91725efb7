#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/Clock.h"

#include <windows.h>

namespace corvanto {

CalendarDate SystemLocalDate() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return CalendarDate{now.wYear, now.wMonth, now.wDay};
}

LocalTime SystemLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // Date and time come from one reading, so midnight cannot fall between them.
  return LocalTime{CalendarDate{now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute,
                   now.wSecond};
}

LocalTime LocalTimeOfModified(std::int64_t modified) {
  FILETIME utc{};
  utc.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(modified) & 0xFFFFFFFFu);
  utc.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(modified) >> 32);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return LocalTime{};
  }
  return LocalTime{CalendarDate{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute,
                   local.wSecond};
}

}  // namespace corvanto
