#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/Process.h"

#include <windows.h>

#include "platform/Console.h"

namespace corvanto {

void RestoreConsoleMode();  // win32/Console.cc

void EndProcess(int status) {
  FlushStandardOutput();
  RestoreConsoleMode();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace corvanto
