#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace corvanto {

/// What a child program's standard streams are.
enum class ChildStreams {
  Shared,      // this process's standard input, output and error
  NullDevice,  // the null device: it reads nothing and what it writes goes nowhere
  // Standard input the null device; standard output collected for this
  // process; standard error this process's own, or collected with the
  // output where this process's standard error is its standard output (a
  // caller's line), so that nothing of the program reaches that line.
  OutputCaptured,
};

/// The most of a child's output that OutputCaptured keeps; the rest is read
/// and dropped.
inline constexpr std::size_t kCapturedOutputLimit = 64 * 1024;

/// Runs `program` (a path, not looked up) in `directory` (a DOS name, as the
/// file services take it) with `commandTail`
/// as the text after its name, and waits for it to end. POSIX: the tail is
/// the one argument (none when it is empty), so a program that joins its
/// arguments with blanks reads the tail unchanged; Windows: the command line
/// is the quoted program name, a blank and the tail. Gives the exit status
/// (128 + the signal that ended it), or -1 when the program could not be
/// started. With OutputCaptured, `output` (when given) gets what the program
/// wrote.
int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail, ChildStreams streams = ChildStreams::Shared,
                    std::string* output = nullptr);

/// The longest command tail that RunChildProgram can hand `program` on this
/// system (POSIX: the longest single argument; Windows: what the command
/// line leaves after the quoted program name and a blank).
std::size_t LongestChildCommandTail(const std::string& program);

/// RunChildProgram, with the child holding `held` (a lock from the file
/// services) open too, so that on POSIX the lock lasts while the child
/// lives, whatever becomes of this process. Windows: the lock stays this
/// process's alone.
int RunChildProgramHolding(const std::string& program, const std::string& directory,
                           const std::string& commandTail, FileHandle held,
                           ChildStreams streams = ChildStreams::Shared,
                           std::string* output = nullptr);

/// Runs the program `arguments[0]` (looked up on the system's search path
/// where it names no directory) with the other words as its arguments, one
/// each and no shell between, in the current directory on this process's
/// standard streams, and waits for it to end: what a tool does to start the
/// user's editor. The terminal's interrupt keys (Ctrl-C, and Ctrl-\ on
/// POSIX) are the program's while it runs: they neither end this process
/// nor make HostStopRequested true. Gives the exit status (128 + the signal
/// that ended it), or -1 when the program could not be started.
int RunUserProgram(const std::vector<std::string>& arguments);

/// How a detached program ended, where it did not end with status 0.
inline constexpr int kDetachedNotStarted = -1;
inline constexpr int kDetachedStoppedAtLimit = -2;

/// Starts the program `arguments[0]` (a full path: never looked up, never
/// through a shell) with the other words as its arguments, one each, and
/// `environment` ("NAME=value" each, over this process's own variables of
/// those names), and returns at once, without waiting for it: it runs in a
/// session of its own (POSIX; Windows: a process without a console), in
/// the current directory, its standard streams on the null device, and
/// holds none of this process's files, locks or sockets. POSIX: a watcher
/// process of its own waits for it, ends it (and what it started in its
/// process group) after `limitSeconds`, and, unless it ended with status
/// 0, calls `report` (in the watcher, whose standard streams are the null
/// device too) with its exit status (128 + a signal), kDetachedNotStarted
/// or kDetachedStoppedAtLimit. Windows: `report` is called for a start that
/// failed alone, and nothing bounds the program. False when not even the
/// watcher could be started (`report` is then not called).
bool StartDetachedProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, int limitSeconds,
                          const std::function<void(int status)>& report);

}  // namespace corvanto
