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

}  // namespace corvanto
