#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/CallerInput.h"

#include <windows.h>

namespace corvanto {
namespace {

constexpr DWORD kPipePollMilliseconds = 10;

bool modeChanged = false;
DWORD savedMode = 0;

HANDLE Input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// A console gives key events; only a pressed key with a character counts.
// With virtual terminal input on, arrow keys arrive as ESC sequences, as on
// a terminal.
CallerRead ReadConsoleByte(HANDLE input, int milliseconds, char& byte) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return CallerRead::TimedOut;
    const DWORD wait = ::WaitForSingleObject(input, static_cast<DWORD>(deadline - now));
    if (wait == WAIT_TIMEOUT) return CallerRead::TimedOut;
    if (wait != WAIT_OBJECT_0) return CallerRead::Closed;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!::ReadConsoleInputA(input, &record, 1, &got)) return CallerRead::Closed;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.uChar.AsciiChar != 0) {
      byte = record.Event.KeyEvent.uChar.AsciiChar;
      return CallerRead::Byte;
    }
  }
}

// A pipe cannot be waited on; it is looked at until a byte is there.
CallerRead ReadPipeByte(HANDLE input, int milliseconds, char& byte) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
      return CallerRead::Closed;
    }
    if (available > 0) {
      DWORD got = 0;
      if (!::ReadFile(input, &byte, 1, &got, nullptr) || got != 1) return CallerRead::Closed;
      return CallerRead::Byte;
    }
    if (::GetTickCount64() >= deadline) return CallerRead::TimedOut;
    ::Sleep(kPipePollMilliseconds);
  }
}

}  // namespace

void OpenCallerInput() {
  const HANDLE input = Input();
  DWORD mode = 0;
  if (modeChanged || !::GetConsoleMode(input, &mode)) return;
  savedMode = mode;
  const DWORD raw = (mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) |
                    ENABLE_VIRTUAL_TERMINAL_INPUT;
  modeChanged = ::SetConsoleMode(input, raw) != 0;
}

void CloseCallerInput() {
  if (!modeChanged) return;
  ::SetConsoleMode(Input(), savedMode);
  modeChanged = false;
}

CallerRead ReadCallerByte(int milliseconds, char& byte) {
  const HANDLE input = Input();
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return CallerRead::Closed;
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode)) return ReadConsoleByte(input, milliseconds, byte);
  if (::GetFileType(input) == FILE_TYPE_PIPE) return ReadPipeByte(input, milliseconds, byte);
  DWORD got = 0;
  if (!::ReadFile(input, &byte, 1, &got, nullptr) || got != 1) return CallerRead::Closed;
  return CallerRead::Byte;
}

}  // namespace corvanto
