#include "e2e/AdminE2e.h"

#include <gtest/gtest.h>

namespace corvanto {

std::string Native(std::string name) {
  for (char& byte : name) {
    if (byte == '\\') byte = static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return name;
}

AdminResult RunAdminIn(const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments, const std::string& program) {
  const ProgramResult run = RunProgram(program, directory, arguments, StandardInput::NullDevice,
                                       StandardError::Collected);
  // The tool ends its lines on its standard streams as the system does (CR
  // LF on Windows, where they are in text mode); the tests read them as LF.
  const auto lines = [](const std::string& text) {
    return kTextLineEnd == "\n" ? text : ReplaceAll(text, std::string(kTextLineEnd), "\n");
  };
  return AdminResult{run.exitStatus, lines(run.standardOutput), lines(run.standardError)};
}

void PostArticle(const TempDir& node, const std::string& subject,
                 const std::vector<std::string>& body, const std::vector<std::string>& switches) {
  std::string answer = subject + "\r\n";
  for (const std::string& line : body) answer += line + "\r\n";
  node.Write("CORVANTO.ASW", answer);
  const ProgramResult run = RunDoorIn(node, switches);
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
}

}  // namespace corvanto
