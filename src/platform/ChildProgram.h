#pragma once

#include <cstddef>
#include <string>

#include "platform/Files.h"

namespace corvanto {

/// What a child program's standard streams are.
enum class ChildStreams {
  Shared,      // this process's standard input, output and error
  NullDevice,  // the null device: it reads nothing and what it writes goes nowhere
};

/// Runs `program` (a path, not looked up) in `directory` (a DOS name, as the
/// file services take it) with `commandTail`
/// as the text after its name, and waits for it to end. POSIX: the tail is
/// the one argument (none when it is empty), so a program that joins its
/// arguments with blanks reads the tail unchanged; Windows: the command line
/// is the quoted program name, a blank and the tail. Gives the exit status
/// (128 + the signal that ended it), or -1 when the program could not be
/// started.
int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail, ChildStreams streams = ChildStreams::Shared);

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
                           ChildStreams streams = ChildStreams::Shared);

}  // namespace corvanto
