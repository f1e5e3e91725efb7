#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/Process.h"

#include <windows.h>

#include <atomic>

#include "platform/Console.h"
#include "platform/win32/Interrupt.h"

namespace corvanto {
namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  interrupted.store(true);
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;  // the run goes on to its next file call and stops there
    default:
      // Closing the console, log-off, shut-down: the system ends the
      // process as soon as this returns (or after some seconds), so the run
      // is given that time to reach its stop, which ends the process.
      ::Sleep(INFINITE);
      return TRUE;
  }
}

}  // namespace

void RestoreConsoleMode();  // win32/Console.cc

void InstallInterruptHandler() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool InterruptRequested() { return interrupted.load(); }

void EndProcess(int status) {
  FlushStandardOutput();
  RestoreConsoleMode();
  ::ExitProcess(static_cast<UINT>(status));
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  // Both the system's block, which started programs inherit, and the C
  // runtime's copy, which getenv reads.
  (void)::SetEnvironmentVariableA(name.c_str(), value.c_str());
  (void)::_putenv_s(name.c_str(), value.c_str());
}

}  // namespace corvanto
