#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/Console.h"

#include <windows.h>

#include <string>

#include "platform/win32/Interrupt.h"

namespace corvanto {
namespace {

// Older consoles refuse a single write much beyond 64 KB.
constexpr DWORD kLargestConsoleWrite = 32 * 1024;
constexpr DWORD kPipePollMilliseconds = 10;
constexpr DWORD kInterruptPollMilliseconds = 50;

// The bulletins and the door's own texts are CP437, as on a DOS console.
constexpr UINT kDoorCodePage = 437;

bool outputPrepared = false;
bool outputModeChanged = false;
HANDLE changedOutput = nullptr;
DWORD savedOutputMode = 0;
UINT savedCodePage = 0;  // 0: the console's code page was not changed

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A console shows SGR colours only with virtual terminal processing on, as
// a DOS console shows them only with its ANSI driver loaded. A file or a
// pipe takes the bytes as they are.
// The console shows the box characters as CP437 only in that code page
// (a console set to 1252 or 65001 shows other glyphs); the console's own
// page comes back at the end of the run.
void PrepareOutput(HANDLE output) {
  if (outputPrepared) return;
  outputPrepared = true;
  DWORD mode = 0;
  if (!::GetConsoleMode(output, &mode)) return;
  const UINT codePage = ::GetConsoleOutputCP();
  if (codePage != 0 && codePage != kDoorCodePage && ::SetConsoleOutputCP(kDoorCodePage)) {
    savedCodePage = codePage;
  }
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return;
  // A console too old for it shows the sequences as text, like DOS without
  // its driver.
  if (::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    outputModeChanged = true;
    changedOutput = output;
    savedOutputMode = mode;
  }
}

void WriteAll(HANDLE output, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD wanted =
        size > kLargestConsoleWrite ? kLargestConsoleWrite : static_cast<DWORD>(size);
    DWORD written = 0;
    // Nobody is left to tell when standard output itself fails.
    if (!::WriteFile(output, bytes, wanted, &written, nullptr) || written == 0) return;
    bytes += written;
    size -= written;
  }
}

bool IsKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  // A shift or lock key alone sends no byte to a terminal either.
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return false;
    default:
      return true;
  }
}

DWORD MillisecondsLeft(ULONGLONG deadline) {
  const ULONGLONG now = ::GetTickCount64();
  if (now >= deadline) return 0;
  const ULONGLONG left = deadline - now;
  return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}

KeyWaitEnd WaitForConsoleKey(HANDLE input, ULONGLONG deadline) {
  // Keys typed before the stop do not count. Console input records are
  // never echoed, so the console's mode stays as it is.
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    // Ctrl+C or a closing console ends the wait, as a key would.
    if (InterruptRequested()) return KeyWaitEnd::KeyPressed;
    const DWORD left = MillisecondsLeft(deadline);
    if (left == 0) return KeyWaitEnd::TimedOut;
    const DWORD ready = ::WaitForSingleObject(
        input, left < kInterruptPollMilliseconds ? left : kInterruptPollMilliseconds);
    if (ready == WAIT_TIMEOUT) continue;
    if (ready != WAIT_OBJECT_0) return KeyWaitEnd::InputClosed;
    INPUT_RECORD record{};
    DWORD count = 0;
    if (!::ReadConsoleInputA(input, &record, 1, &count)) return KeyWaitEnd::InputClosed;
    if (count == 1 && IsKeyPress(record)) return KeyWaitEnd::KeyPressed;
  }
}

// Standard input that is not a console: any byte counts as the key.
KeyWaitEnd WaitForByte(HANDLE input, ULONGLONG deadline) {
  if (MillisecondsLeft(deadline) == 0) return KeyWaitEnd::TimedOut;
  if (::GetFileType(input) == FILE_TYPE_PIPE) {
    // A pipe cannot be waited on; it is looked at until a byte is there.
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
        return KeyWaitEnd::InputClosed;  // the writer is gone
      }
      if (available > 0) break;
      if (InterruptRequested()) return KeyWaitEnd::KeyPressed;
      const DWORD left = MillisecondsLeft(deadline);
      if (left == 0) return KeyWaitEnd::TimedOut;
      ::Sleep(left < kPipePollMilliseconds ? left : kPipePollMilliseconds);
    }
  }
  char key = 0;
  DWORD got = 0;
  if (!::ReadFile(input, &key, 1, &got, nullptr) || got != 1) return KeyWaitEnd::InputClosed;
  return KeyWaitEnd::KeyPressed;
}

}  // namespace

// Puts the console's output mode back as the run found it; EndProcess calls
// it last.
void RestoreConsoleMode() {
  if (savedCodePage != 0) {
    ::SetConsoleOutputCP(savedCodePage);
    savedCodePage = 0;
  }
  if (!outputModeChanged) return;
  outputModeChanged = false;
  ::SetConsoleMode(changedOutput, savedOutputMode);
}

// Standard output is prepared at the start of the run, before its first
// byte: the console's page is the door's for the whole run.
void PrepareStandardOutput() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (Usable(output)) PrepareOutput(output);
}

void SendToStandardOutput(const char* bytes, std::size_t size) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (!Usable(output)) return;
  PrepareOutput(output);
  WriteAll(output, bytes, size);
}

std::string_view NativeLineEnd() { return "\r\n"; }

void WriteStandardError(std::string_view bytes) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!Usable(error)) return;
  WriteAll(error, bytes.data(), bytes.size());
}

bool StandardErrorIsStandardOutput() {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  return Usable(error) && error == ::GetStdHandle(STD_OUTPUT_HANDLE);
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool StandardStreamsAreTerminals() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

KeyWaitEnd WaitForKey(int seconds) {
  FlushStandardOutput();
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!Usable(input)) return KeyWaitEnd::InputClosed;
  const ULONGLONG deadline =
      ::GetTickCount64() + static_cast<ULONGLONG>(seconds > 0 ? seconds : 0) * 1000u;
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode)) return WaitForConsoleKey(input, deadline);
  return WaitForByte(input, deadline);
}

void Pause(int milliseconds) {
  if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace corvanto
