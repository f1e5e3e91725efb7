#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

using Clock = std::chrono::steady_clock;

const char kPrompt[] = "Hit any key to return to system";

// The door on a pseudo-terminal, stopping on a number it cannot hold.
class DoorOnTerminal : public ProgramOnTerminal {
 public:
  explicit DoorOnTerminal(const TempDir& node, const Environment& environment = {})
      : ProgramOnTerminal(CORVANTO_BINARY, node.path(), {"1E400"}, environment) {}
};

TEST(KeyWait, TheStopWaitsForOneKeyOnATerminal) {
  TempDir node;
  DoorOnTerminal door(node);
  ASSERT_TRUE(door.WaitForText(kPrompt, 10)) << door.output();
  EXPECT_EQ(-1, door.ExitWithin(0.5));  // still waiting
  ASSERT_TRUE(door.Type('x'));
  EXPECT_EQ(1, door.ExitWithin(5));
  // Takes everything from the prompt to the end of the output, so an echoed key would break the
  // comparison.
  const std::string after = door.output().substr(door.output().find(kPrompt));
  EXPECT_EQ(std::string(kPrompt) + "\r\n", after);  // the key is not shown
  EXPECT_NE(std::string::npos,
            door.output().find("Overflow in module CORVANTO at address 1200:0010\r\n"));
}

TEST(KeyWait, EndsAtOnceWhenTheTerminalGoesAway) {
  TempDir node;
  DoorOnTerminal door(node);
  ASSERT_TRUE(door.WaitForText(kPrompt, 10)) << door.output();
  door.CloseTerminal();
  EXPECT_EQ(1, door.ExitWithin(5));
}

// The wait's limit is shortened from 30 s to 3 for the test.
TEST(KeyWait, EndsAfterItsLimitWhenNobodyIsThere) {
  TempDir node;
  DoorOnTerminal door(node, {{"CORVANTO_TEST_WAIT", "3"}});
  ASSERT_TRUE(door.WaitForText(kPrompt, 10)) << door.output();
  const auto start = Clock::now();
  const int status = door.ExitWithin(15);
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(1, status);
  EXPECT_GT(waited, 2.5);
  EXPECT_LT(waited, 12.0);
}

}  // namespace
}  // namespace corvanto
