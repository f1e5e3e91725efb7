#pragma once

#include <string_view>

namespace corvanto {

/// What one read of the caller's keys gave.
enum class CallerRead {
  Byte,      // one byte arrived
  Closed,    // the input ended or failed: the caller hung up
  TimedOut,  // nothing arrived in the time allowed
};

/// Takes the caller's keys as they are typed: when standard input is a
/// terminal it goes into raw mode (no line editing, no echo, no signals from
/// keys, CR kept as CR). From here on a hang-up or a closed connection no
/// longer ends the process; it ends the reads instead (POSIX: SIGHUP and
/// SIGPIPE are ignored; a program started later gets them back).
void OpenCallerInput();
/// Gives the terminal back its earlier mode; the signals stay ignored.
void CloseCallerInput();
/// Waits at most `milliseconds` for one byte of standard input. Once the
/// host asked the program to stop (platform/HostStop.h), gives the bytes
/// already there without waiting, then Closed.
CallerRead ReadCallerByte(int milliseconds, char& byte);

/// Sends `bytes` to the caller on standard output, waiting at most
/// `milliseconds` in all for a caller who does not read them (a stalled
/// connection, a full terminal); false when they were not all taken by
/// then or the line failed. What the host shares with this process keeps
/// its own blocking mode. After a false every later call gives false at
/// once: the caller is gone.
bool SendToCaller(std::string_view bytes, int milliseconds);

}  // namespace corvanto
