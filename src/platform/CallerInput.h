#pragma once

#include <cstdint>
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
/// Waits at most `milliseconds` for one byte from the caller (standard
/// input, or the socket of UseCallerSocket). Once the
/// host asked the program to stop (platform/HostStop.h), gives the bytes
/// already there without waiting, then Closed.
CallerRead ReadCallerByte(int milliseconds, char& byte);

/// Sends `bytes` to the caller (standard output, or the socket of
/// UseCallerSocket), waiting at most
/// `milliseconds` in all for a caller who does not read them (a stalled
/// connection, a full terminal); false when they were not all taken by
/// then or the line failed. What the host shares with this process keeps
/// its own blocking mode. After a false every later call gives false at
/// once: the caller is gone.
bool SendToCaller(std::string_view bytes, int milliseconds);

/// What became of a socket handle that a host named for the caller.
enum class CallerSocketUse {
  Socket,           // the socket is the caller's line from now on
  NotASocket,       // it names no connected stream socket of this process
  StandardStreams,  // the standard input carries the caller itself
};

/// Makes the socket `handle` (a descriptor on POSIX, a SOCKET on Windows,
/// the number a host wrote) the caller's line, when it is a connected stream
/// socket of this process and, unless `overStandardInput`, the standard
/// input does not carry the caller itself: a terminal (POSIX only; on
/// Windows a console is the server's own window, opened for a door that
/// talks on the socket), a pipe, or another socket. From then on
/// ReadCallerByte and SendToCaller use the socket, and no program started
/// later gets it (POSIX: close-on-exec; Windows: not inherited). Anything
/// else keeps the standard streams.
CallerSocketUse UseCallerSocket(std::uint64_t handle, bool overStandardInput);

/// Tests only: the standard streams are the caller's line again; the
/// socket stays open.
void DropCallerSocket();

}  // namespace corvanto
