#pragma once

#include <string>
#include <string_view>

namespace corvanto {

/// Sends bytes to standard output unchanged. They are collected and written
/// in large blocks; FlushStandardOutput (and the end of the process) sends
/// what is pending.
void WriteStandardOutput(std::string_view bytes);
void FlushStandardOutput();

/// Writes `bytes` to standard error at once, unbuffered; a failure is
/// ignored (nobody is left to tell).
void WriteStandardError(std::string_view bytes);

/// How a line of text ends on this system's standard streams and in its
/// text files: LF on POSIX, CR LF on Windows.
std::string_view NativeLineEnd();

/// Tests only: collects standard output in `capture` instead; nullptr
/// restores the real standard output.
void UseStandardOutput(std::string* capture);

/// True when standard input and standard output are both terminals.
bool StandardStreamsAreTerminals();

/// True when standard error is the very file standard output writes to
/// (one terminal or socket that a host gave the program for both).
bool StandardErrorIsStandardOutput();

/// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

/// How a key wait ended.
enum class KeyWaitEnd { KeyPressed, InputClosed, TimedOut };

/// Drops keys typed before the call, then waits for one key press without
/// echo, at most `seconds`; ends early when standard input closes or
/// fails. The terminal's mode is restored before it returns.
KeyWaitEnd WaitForKey(int seconds);

/// Pauses the run for `milliseconds`.
void Pause(int milliseconds);

}  // namespace corvanto
