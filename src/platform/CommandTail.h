#pragma once

#include <string>

namespace corvanto {

/// Keeps the program's arguments; main calls it first.
void RememberProgramArguments(int argc, char** argv);

/// The command line after the program's name, as the OS gives it. POSIX: the
/// arguments joined with one blank each. Windows: the raw command line after
/// the program's name.
std::string ProgramCommandTail();

}  // namespace corvanto
