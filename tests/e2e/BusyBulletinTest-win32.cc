#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

const std::string kOldAnsi =
    "\x0C"
    "old header\r\n\r\n old article\r\n\r\nprompt\r\n";
const std::string kOldAscii =
    "\x0C"
    "old header\r\n\r\n old ascii\r\n\r\nprompt\r\n";

void PrepareNode(const TempDir& node) {
  node.Write("CORVANTO.ASW", "Busy news\r\nBody\r\n");
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  node.Write("NEWS.ANS", kOldAnsi);
  node.Write("NEWS.ASC", kOldAscii);
}

// Another program holding NEWS.ANS open, as a node shows it to a caller.
HANDLE OpenAsReader(const TempDir& node, DWORD share) {
  return ::CreateFileW((node.path() / "NEWS.ANS").wstring().c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// A caller reading the bulletin while another posts: the commit waits for
// the reader and loses nothing.
TEST(BusyBulletin, AReaderDelaysTheCommitAndNothingIsLost) {
  struct Case {
    const char* what;
    DWORD share;
  };
  const Case cases[] = {
      {"a viewer that lets others read and write", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"a viewer that lets others delete too",
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    PrepareNode(node);
    HANDLE reader = OpenAsReader(node, c.share);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    RunningProgram door = StartProgram(CORVANTO_BINARY, node.path(), {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::CloseHandle(reader);
    const ProgramResult run = door.Finish();
    EXPECT_EQ(0, run.exitStatus) << run.standardOutput;
    EXPECT_NE(std::string::npos, node.Read("NEWS.ANS").find("Busy news"));
    EXPECT_NE(std::string::npos, node.Read("NEWS.ASC").find("Busy news"));
    EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node.Listing());
  }
}

// A reader that never lets go: after some seconds the run stops as on any
// failure, with the old bulletins and the article kept, and the next run,
// once the reader is gone, posts it and clears what the stopped one left.
TEST(BusyBulletin, AReaderThatNeverLetsGoStopsTheRunWithEverythingKept) {
  TempDir node;
  PrepareNode(node);
  HANDLE reader = OpenAsReader(node, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  const auto began = std::chrono::steady_clock::now();
  const ProgramResult stopped = RunDoorIn(node, {});
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ::CloseHandle(reader);
  EXPECT_EQ(1, stopped.exitStatus);
  EXPECT_NE(std::string::npos, stopped.standardOutput.find(" in module CORVANTO at address 1600:"))
      << stopped.standardOutput;
  EXPECT_GT(took, 4.0);
  EXPECT_EQ(kOldAnsi, node.Read("NEWS.ANS"));
  EXPECT_EQ(kOldAscii, node.Read("NEWS.ASC"));
  EXPECT_EQ("Busy news\r\nBody\r\n", node.Read("CORVANTO.ASW"));

  const ProgramResult next = RunDoorIn(node, {});
  EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
  EXPECT_NE(std::string::npos, node.Read("NEWS.ANS").find("Busy news"));
  EXPECT_NE(std::string::npos, node.Read("NEWS.ASC").find("Busy news"));
  EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node.Listing());
}

}  // namespace
}  // namespace corvanto
