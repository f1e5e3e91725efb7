#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/HostStop.h"

#include <windows.h>

#include <atomic>

namespace corvanto {
namespace {

std::atomic<bool> stopRequested{false};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleStop(DWORD event) {
  stopRequested.store(true);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, log-off, shut-down: the system ends the process
  // as soon as this returns (or after some seconds), so the program is
  // given that time to save what it holds and end on its own.
  ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void WatchForHostStop() { ::SetConsoleCtrlHandler(OnConsoleStop, TRUE); }

bool HostStopRequested() { return stopRequested.load(); }

}  // namespace corvanto
