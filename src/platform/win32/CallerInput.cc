#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/CallerInput.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <deque>
#include <string>

#include "platform/Console.h"
#include "platform/HostStop.h"

namespace corvanto {
namespace {

// How long one wait lasts at most, so that the host's stop is seen soon.
constexpr ULONGLONG kStopLookMilliseconds = 100;

bool modeChanged = false;
DWORD savedMode = 0;

HANDLE Input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// A console gives key events; only a pressed key with a character counts.
// With virtual terminal input on, arrow keys arrive as ESC sequences, as on
// a terminal.
CallerRead ReadConsoleByte(HANDLE input, int milliseconds, char& byte) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    // Once the host asked to stop, the keys already there are still taken.
    const bool stopping = HostStopRequested();
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline && !stopping) return CallerRead::TimedOut;
    const ULONGLONG left = stopping ? 0 : std::min(deadline - now, kStopLookMilliseconds);
    const DWORD wait = ::WaitForSingleObject(input, static_cast<DWORD>(left));
    if (wait == WAIT_TIMEOUT) {
      if (stopping) return CallerRead::Closed;
      continue;
    }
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

// A pipe or a file cannot be waited on with a time limit everywhere (Wine
// has no PeekNamedPipe), so a thread of its own reads it, one byte at a
// time, and the reads below wait for what it got. CloseCallerInput cancels
// its pending read, so a program started later gets the input to itself.
struct PipeReader {
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE arrived;
  HANDLE thread = nullptr;
  std::deque<char> bytes;
  bool closed = false;
};
PipeReader* reader = nullptr;

DWORD WINAPI ReadPipe(void*) {
  for (;;) {
    char byte = 0;
    DWORD got = 0;
    const bool read = ::ReadFile(Input(), &byte, 1, &got, nullptr) && got == 1;
    ::EnterCriticalSection(&reader->lock);
    if (read) {
      reader->bytes.push_back(byte);
    } else {
      reader->closed = true;
    }
    ::LeaveCriticalSection(&reader->lock);
    ::WakeAllConditionVariable(&reader->arrived);
    if (!read) return 0;
  }
}

CallerRead ReadPipeByte(int milliseconds, char& byte) {
  if (!reader) {
    reader = new PipeReader;  // lives as long as the process
    ::InitializeCriticalSection(&reader->lock);
    ::InitializeConditionVariable(&reader->arrived);
    reader->thread = ::CreateThread(nullptr, 0, ReadPipe, nullptr, 0, nullptr);
    if (!reader->thread) reader->closed = true;
  }
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  ::EnterCriticalSection(&reader->lock);
  CallerRead result = CallerRead::TimedOut;
  for (;;) {
    if (!reader->bytes.empty()) {
      byte = reader->bytes.front();
      reader->bytes.pop_front();
      result = CallerRead::Byte;
      break;
    }
    if (reader->closed || HostStopRequested()) {
      result = CallerRead::Closed;
      break;
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) break;
    ::SleepConditionVariableCS(&reader->arrived, &reader->lock,
                               static_cast<DWORD>(std::min(deadline - now, kStopLookMilliseconds)));
  }
  ::LeaveCriticalSection(&reader->lock);
  return result;
}

// A pipe or a socket whose reader stops reading holds WriteFile for good, so
// a thread of its own writes there and the sends below wait for it at most
// their time; one that is held past it is cancelled and the caller is gone.
struct PipeWriter {
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE changed;
  HANDLE thread = nullptr;
  std::string bytes;    // what the thread is to write; empty once written
  bool failed = false;  // a write failed
  bool gone = false;    // a send failed or was cancelled
};
PipeWriter* writer = nullptr;

DWORD WINAPI WritePipe(void*) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::EnterCriticalSection(&writer->lock);
  for (;;) {
    while (writer->bytes.empty()) {
      ::SleepConditionVariableCS(&writer->changed, &writer->lock, INFINITE);
    }
    const std::string bytes = writer->bytes;
    ::LeaveCriticalSection(&writer->lock);
    std::size_t done = 0;
    bool failed = false;
    while (done < bytes.size() && !failed) {
      DWORD written = 0;
      failed = !::WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                            &written, nullptr) ||
               written == 0;
      done += written;
    }
    ::EnterCriticalSection(&writer->lock);
    writer->bytes.clear();
    writer->failed = failed;
    ::WakeAllConditionVariable(&writer->changed);
    if (failed) {
      ::LeaveCriticalSection(&writer->lock);
      return 0;
    }
  }
}

bool SendThroughWriter(std::string_view bytes, int milliseconds) {
  if (!writer) {
    writer = new PipeWriter;  // lives as long as the process
    ::InitializeCriticalSection(&writer->lock);
    ::InitializeConditionVariable(&writer->changed);
    writer->thread = ::CreateThread(nullptr, 0, WritePipe, nullptr, 0, nullptr);
    if (!writer->thread) writer->gone = true;
  }
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  ::EnterCriticalSection(&writer->lock);
  if (!writer->gone && !bytes.empty()) {
    writer->bytes.assign(bytes.data(), bytes.size());
    ::WakeAllConditionVariable(&writer->changed);
    while (!writer->bytes.empty()) {
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline) {
        ::CancelSynchronousIo(writer->thread);
        writer->gone = true;
        break;
      }
      ::SleepConditionVariableCS(&writer->changed, &writer->lock,
                                 static_cast<DWORD>(deadline - now));
    }
    if (writer->failed) writer->gone = true;
  }
  const bool sent = !writer->gone;
  ::LeaveCriticalSection(&writer->lock);
  return sent;
}

// The socket a host named, once it is the caller's line, with the bytes
// read from it and not yet taken.
struct SocketLine {
  SOCKET socket = INVALID_SOCKET;
  char bytes[512];
  int next = 0;
  int end = 0;
  bool gone = false;  // a send failed or timed out
};
SocketLine line;

bool IsConnectedStreamSocket(SOCKET named) {
  int type = 0;
  int size = sizeof type;
  sockaddr_storage peer{};
  int peerSize = sizeof peer;
  return ::getsockopt(named, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0 &&
         type == SOCK_STREAM &&
         ::getpeername(named, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0;
}

// A host that stands between gives the caller on pipes (Windows reports a
// socket as a pipe too); a console is the server's own window.
bool StandardInputCarriesCaller(SOCKET named) {
  const HANDLE input = Input();
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  return input != reinterpret_cast<HANDLE>(named) && ::GetFileType(input) == FILE_TYPE_PIPE;
}

CallerRead ReadSocketByte(int milliseconds, char& byte) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  while (line.next == line.end) {
    // Once the host asked to stop, the keys already there are still taken.
    const bool stopping = HostStopRequested();
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline && !stopping) return CallerRead::TimedOut;
    const ULONGLONG left = stopping ? 0 : std::min(deadline - now, kStopLookMilliseconds);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(line.socket, &readable);
    timeval wait{0, static_cast<long>(left * 1000)};
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR) return CallerRead::Closed;
    if (ready == 0) {
      if (stopping) return CallerRead::Closed;
      continue;
    }
    const int got = ::recv(line.socket, line.bytes, sizeof line.bytes, 0);
    if (got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (got <= 0) return CallerRead::Closed;  // the caller hung up, or the line failed
    line.next = 0;
    line.end = got;
  }
  byte = line.bytes[line.next++];
  return CallerRead::Byte;
}

// One overlapped send at a time, so that a caller who stops reading holds
// it no longer than `deadline`; the socket's own mode is left alone.
bool SendOnSocket(std::string_view bytes, ULONGLONG deadline, WSAEVENT done) {
  WSAOVERLAPPED overlapped{};
  overlapped.hEvent = done;
  WSABUF buffer{static_cast<ULONG>(bytes.size()), const_cast<char*>(bytes.data())};
  DWORD sent = 0;
  DWORD flags = 0;
  if (::WSASend(line.socket, &buffer, 1, &sent, 0, &overlapped, nullptr) == 0) return true;
  const int error = ::WSAGetLastError();
  if (error != WSA_IO_PENDING) return false;
  const ULONGLONG now = ::GetTickCount64();
  const DWORD wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
  if (::WSAWaitForMultipleEvents(1, &done, FALSE, wait, FALSE) != WSA_WAIT_EVENT_0) {
    ::CancelIoEx(reinterpret_cast<HANDLE>(line.socket), &overlapped);
    ::WSAGetOverlappedResult(line.socket, &overlapped, &sent, TRUE, &flags);
    return false;
  }
  return ::WSAGetOverlappedResult(line.socket, &overlapped, &sent, FALSE, &flags) &&
         sent == bytes.size();
}

bool SendToSocket(std::string_view bytes, int milliseconds) {
  if (line.gone) return false;
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  const WSAEVENT done = ::WSACreateEvent();
  line.gone = done == WSA_INVALID_EVENT;
  constexpr std::size_t kLargestSend = 64 * 1024;
  while (!bytes.empty() && !line.gone) {
    const std::string_view part = bytes.substr(0, kLargestSend);
    ::WSAResetEvent(done);
    line.gone = !SendOnSocket(part, deadline, done);
    bytes.remove_prefix(part.size());
  }
  if (done != WSA_INVALID_EVENT) ::WSACloseEvent(done);
  return !line.gone;
}

}  // namespace

CallerSocketUse UseCallerSocket(std::uint64_t handle, bool overStandardInput) {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  const SOCKET named = static_cast<SOCKET>(handle);
  if (!started || named == INVALID_SOCKET || !IsConnectedStreamSocket(named)) {
    return CallerSocketUse::NotASocket;
  }
  if (!overStandardInput && StandardInputCarriesCaller(named)) {
    return CallerSocketUse::StandardStreams;
  }
  if (!::SetHandleInformation(reinterpret_cast<HANDLE>(named), HANDLE_FLAG_INHERIT, 0)) {
    return CallerSocketUse::NotASocket;
  }
  line = SocketLine{};
  line.socket = named;
  return CallerSocketUse::Socket;
}

void DropCallerSocket() { line = SocketLine{}; }

bool SendToCaller(std::string_view bytes, int milliseconds) {
  if (line.socket != INVALID_SOCKET) return SendToSocket(bytes, milliseconds);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
  // A console takes what it is given (and is set up for CP437 and colours
  // on its way out); only pipes, files and sockets can stall.
  if (::GetConsoleMode(output, &mode) || ::GetFileType(output) == FILE_TYPE_DISK) {
    WriteStandardOutput(bytes);
    FlushStandardOutput();
    return true;
  }
  FlushStandardOutput();
  return SendThroughWriter(bytes, milliseconds);
}

void OpenCallerInput() {
  if (line.socket != INVALID_SOCKET) return;
  const HANDLE input = Input();
  DWORD mode = 0;
  if (modeChanged || !::GetConsoleMode(input, &mode)) return;
  savedMode = mode;
  const DWORD raw = (mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) |
                    ENABLE_VIRTUAL_TERMINAL_INPUT;
  modeChanged = ::SetConsoleMode(input, raw) != 0;
}

void CloseCallerInput() {
  if (reader && reader->thread) {
    ::CancelSynchronousIo(reader->thread);
    ::WaitForSingleObject(reader->thread, 1000);
  }
  if (!modeChanged) return;
  ::SetConsoleMode(Input(), savedMode);
  modeChanged = false;
}

CallerRead ReadCallerByte(int milliseconds, char& byte) {
  if (line.socket != INVALID_SOCKET) return ReadSocketByte(milliseconds, byte);
  const HANDLE input = Input();
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return CallerRead::Closed;
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode)) return ReadConsoleByte(input, milliseconds, byte);
  return ReadPipeByte(milliseconds, byte);
}

}  // namespace corvanto
