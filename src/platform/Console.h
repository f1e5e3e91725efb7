#pragma once

#include <string>
#include <string_view>

namespace corvanto {

/// Sends bytes to standard output unchanged. They are collected and written
/// in large blocks; FlushStandardOutput (and the end of the process) sends
/// what is pending.
void WriteStandardOutput(std::string_view bytes);
void FlushStandardOutput();

/// Tests only: collects standard output in `capture` instead; nullptr
/// restores the real standard output.
void UseStandardOutput(std::string* capture);

/// True when standard input and standard output are both terminals.
bool StandardStreamsAreTerminals();

/// How a key wait ended.
enum class KeyWaitEnd { KeyPressed, InputClosed, TimedOut };

/// Drops keys typed before the call, then waits for one key press without
/// echo, at most `seconds`; ends early when standard input closes or
/// fails. The terminal's mode is restored before it returns.
KeyWaitEnd WaitForKey(int seconds);

/// Pauses the run for `milliseconds`.
void Pause(int milliseconds);

}  // namespace corvanto
