#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvanto {

/// A program on a pseudo-terminal that is its standard input and output
/// (not its controlling terminal), with a scripted caller at the other end.
class CallerOnTerminal {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  CallerOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, const Environment& environment = {});
  ~CallerOnTerminal();
  CallerOnTerminal(const CallerOnTerminal&) = delete;
  CallerOnTerminal& operator=(const CallerOnTerminal&) = delete;

  /// Reads what the program shows until `text` appears or `seconds` pass.
  bool WaitForText(const std::string& text, double seconds);
  /// Types `bytes` as the caller.
  void Type(const std::string& bytes);
  /// The caller hangs up: our side of the terminal closes.
  void HangUp();
  /// The exit status once the program has ended, or -1 if it runs on past
  /// `seconds`.
  int ExitWithin(double seconds);

  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  std::string output_;
};

}  // namespace corvanto
