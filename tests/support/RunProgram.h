#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvanto {

struct ProgramResult {
  int exitStatus;              // the exit code, or 128 + the signal that ended it
  std::string standardOutput;  // every byte it wrote there
};

/// What the program finds on its standard input.
enum class StandardInput {
  NullDevice,  // reads end at once, so a failure stop never waits for a key
  Closed,      // descriptor 0 is not open, as for a caller who hung up
};

/// Runs `program` (a path, not looked up in PATH) with `arguments` in
/// `directory` and waits for it to end. Its standard error is this
/// process's. A program that cannot be started gives exit status 127;
/// a failure to fork or to read its output throws std::runtime_error.
ProgramResult RunProgram(const std::string& program, const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments,
                         StandardInput standardInput = StandardInput::NullDevice);

}  // namespace corvanto
