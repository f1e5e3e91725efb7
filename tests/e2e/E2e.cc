#include "e2e/E2e.h"

#include <ctime>
#include <mutex>

namespace corvanto {

namespace fs = std::filesystem;

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  // localtime is not safe across threads; each of its fields is copied at once.
  static std::mutex guard;
  std::tm local{};
  {
    const std::lock_guard<std::mutex> hold(guard);
    local = *std::localtime(&now);
  }
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

void CopyFixture(const TempDir& dir, const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
    fs::copy_file(entry.path(), dir.path() / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

std::string Golden(const std::string& folder, const std::string& name) {
  return ReplaceAll(ReadBytes(kFixtures / folder / name), "@DATE@", TodayText());
}

ProgramResult RunDoorIn(const TempDir& dir, const std::vector<std::string>& arguments,
                        StandardInput input) {
  return RunProgram(CORVANTO_BINARY, dir.path(), arguments, input);
}

std::string OpeningAndBanner() {
  return "\r\n\x1B[0m\x1B[32mCorvanto v1.00 Release by Marbelthorn - Door Works Guild\x1B[0m\r\n";
}

std::string DropFile(const std::string& first, const std::string& last, int count,
                     const std::string& lineEnd) {
  std::string bytes;
  for (int line = 1; line <= count; ++line) {
    const std::string text = line == 7   ? first
                             : line == 8 ? last
                             : line == 1 ? "HARBOUR LIGHTS BBS"
                                         : std::to_string(line);
    bytes += text + lineEnd;
  }
  return bytes;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace corvanto
