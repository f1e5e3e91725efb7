/*
 * Reads the Windows local clock into the program's date and time types.
 */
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

}  // namespace corvanto
