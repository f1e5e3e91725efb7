/*
 * Shared helpers for the end-to-end tests: they fill a node directory from fixtures, run the door
 * in it and build the texts its output is compared with.
 */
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
  // The date takes 10 characters and a terminator, which fits in 16.
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

void CopyFixture(const TempDir& dir, const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(kFixtures / folder)) {
    // A file of the same name already in the node is replaced; without this option the copy would
    // throw.
    fs::copy_file(entry.path(), dir.path() / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

std::string Golden(const std::string& folder, const std::string& name) {
  // The date is read at each call, so a run that crosses midnight can differ from it.
  return ReplaceAll(ReadBytes(kFixtures / folder / name), "@DATE@", TodayText());
}

ProgramResult RunDoorIn(const TempDir& dir, const std::vector<std::string>& arguments,
                        StandardInput input) {
  return RunProgram(CORVANTO_BINARY, dir.path(), arguments, input);
}

std::string OpeningAndBanner() {
  return "\r\n\x1B[0m\x1B[32mCorvanto v1.00 Release by Marbelthorn - Door Works Guild\x1B[0m\r\n";
}

}  // namespace corvanto
