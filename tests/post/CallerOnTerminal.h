#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace corvanto {

/// corvanto-post or a host's command on a pseudo-terminal, with a scripted
/// caller at the other end: the tests' one launcher, in a caller's words.
class CallerOnTerminal : public ProgramOnTerminal {
 public:
  CallerOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, const Environment& environment = {})
      : ProgramOnTerminal(program, directory, arguments, environment) {}

  /// Types `bytes` as the caller; a terminal that refuses them throws.
  void Type(const std::string& bytes) {
    if (!ProgramOnTerminal::Type(bytes)) throw std::runtime_error("the terminal refused the keys");
  }
  /// The caller hangs up: our side of the terminal closes.
  void HangUp() { CloseTerminal(); }
};

}  // namespace corvanto
