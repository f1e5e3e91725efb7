#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/E2e.h"
#include "platform/Files.h"

namespace corvanto {
namespace {

// Another node that keeps the bulletins locked for longer than a run waits
// (its limit shortened from 30 s to 3 for the test): the run gives up with
// "Permission denied" once the limit has passed and keeps everything as it was.
TEST(BulletinLock, ARunWaitsOutItsLimitForAnotherNodeThenStops) {
  TempDir node;
  CopyFixture(node, "worked-example/before");
  node.Write("NEWS.ANS", "old ansi\r\n");
  // The other node is a door of this build: it takes the lock as a run does.
  FileHandle other;
  ASSERT_EQ(FileFault::None, SystemFileServices().Lock("NEWS.LCK", 0, other));

  const ScopedEnvironment shortWait("CORVANTO_TEST_WAIT", "3");
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult run = RunDoorIn(node, {});
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(FileFault::None, SystemFileServices().Unlock(other));

  EXPECT_EQ(1, run.exitStatus);
  EXPECT_NE(std::string::npos, run.standardOutput.find("Reading \r\nPermission denied in module "))
      << run.standardOutput;
  EXPECT_GT(waited, 2.9);
  EXPECT_LT(waited, 15.0);
  EXPECT_EQ("old ansi\r\n", node.Read("NEWS.ANS"));
  EXPECT_TRUE(node.Has("CORVANTO.ASW"));
  EXPECT_EQ((std::vector<std::string>{"CORVANTO.ASW", "DORINFO1.DEF", "NEWS.ANS", "NEWS.LCK"}),
            node.Listing());
}

}  // namespace
}  // namespace corvanto
