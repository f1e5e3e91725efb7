#pragma once

#include <string>

namespace corvanto {

/// Runs `program` (a path, not looked up) in `directory` with `commandTail`
/// as the text after its name, sharing this process's standard input,
/// output and error, and waits for it to end. POSIX: the tail is the one
/// argument (none when it is empty), so a program that joins its arguments
/// with blanks reads the tail unchanged; Windows: the command line is the
/// quoted program name, a blank and the tail. Gives the exit status (128 +
/// the signal that ended it), or -1 when the program could not be started.
int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail);

}  // namespace corvanto
