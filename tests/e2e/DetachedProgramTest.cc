#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ChildProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// What `file` holds once it is there (20 s at most); empty otherwise.
std::string WhenThere(const fs::path& file) {
  for (int step = 0; step < 200; ++step) {
    if (fs::exists(file) && fs::file_size(file) > 0) return ReadBytes(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// The sysop's tool started detached: it finds the board in the variable
// given, and turns backups on there.
TEST(DetachedProgram, StartsTheProgramWithTheGivenEnvironmentAndReportsAFailedStart) {
  TempDir board;
  ASSERT_TRUE(StartDetachedProgram({CORVANTO_ADMIN_BINARY, "backups", "on"},
                                   {"CORVANTO_TEXTFILES=" + board.path().string()}, 30, nullptr));
  EXPECT_EQ("keep 10\r\n", WhenThere(board.path() / "NEWS.BAK"));

  const fs::path report = board.path() / "REPORT";
  ASSERT_TRUE(StartDetachedProgram({(board.path() / "missing").string()}, {}, 30,
                                   [report](int status) { std::ofstream(report) << status; }));
  EXPECT_EQ("-1", WhenThere(report));
}

}  // namespace
}  // namespace corvanto
