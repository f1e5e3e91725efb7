#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "post/DropFile.h"
#include "post/HostDropFiles.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Two names that differ only in case can both exist here, not on Windows.
TEST(DropFile, OfTwoCaseVariantsTheNewestCounts) {
  TempDir node;
  node.Write("door.sys", DoorSys());
  fs::last_write_time(node.path() / "door.sys",
                      fs::file_time_type::clock::now() - std::chrono::hours(24));
  node.Write("DOOR.SYS", DoorSys());
  EXPECT_EQ("DOOR.SYS", fs::path(*FindDropFile(node.path().string())).filename().string());
}

}  // namespace
}  // namespace corvanto
