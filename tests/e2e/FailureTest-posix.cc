#include <gtest/gtest.h>

#include <string>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

// A drive letter names a unit that this system does not have.
TEST(FailedRun, StopsWithDeviceUnavailableOnADriveLetter) {
  TempDir node;
  node.Write("CORVANTO.ASW", "Subject\r\nBody\r\n");
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  const ProgramResult run = RunDoorIn(node, {"/TXTFILES(C:\\BBS)"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_NE(std::string::npos,
            run.standardOutput.find("\r\nDevice unavailable in module CORVANTO at address "))
      << run.standardOutput;
  EXPECT_EQ("Subject\r\nBody\r\n", node.Read("CORVANTO.ASW"));
}

}  // namespace
}  // namespace corvanto
