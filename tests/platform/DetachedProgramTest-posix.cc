#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// What `file` holds once it is there (10 s at most); empty otherwise.
std::string WhenThere(const fs::path& file) {
  for (int step = 0; step < 200; ++step) {
    if (fs::exists(file) && fs::file_size(file) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return ReadBytes(file);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

TEST(DetachedProgram, ReturnsBeforeTheProgramEndsAndHoldsNoneOfTheRunsFiles) {
  TempDir directory;
  // A descriptor as a host hands the caller's socket: kept across exec.
  int line[2];
  ASSERT_EQ(0, ::pipe(line));
  // The program waits up to 5 s for GO, which the test makes only once the
  // start has returned: a start that waited for the program reads "late".
  const std::string script =
      "i=0; while [ ! -e \"$DIR/GO\" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done; "
      "if [ -e \"$DIR/GO\" ]; then echo go; else echo late; fi > \"$DIR/DONE\"";
  ASSERT_TRUE(StartDetachedProgram({"/bin/sh", "-c", script}, {"DIR=" + directory.path().string()},
                                   30, nullptr));
  ::close(line[1]);
  // Nobody holds the line's other end: the caller's side sees its end at once.
  pollfd end{line[0], POLLIN, 0};
  ASSERT_EQ(1, ::poll(&end, 1, 3000)) << "the detached program holds the caller's line";
  char byte = 0;
  EXPECT_EQ(0, ::read(line[0], &byte, 1));
  ::close(line[0]);
  WriteBytes(directory.path() / "GO", "");
  EXPECT_EQ("go\n", WhenThere(directory.path() / "DONE"));
}

TEST(DetachedProgram, ReportsAFailedStartAStatusAndARunPastTheLimit) {
  struct Case {
    std::vector<std::string> arguments;
    int limitSeconds;
    std::string reported;
  };
  const Case cases[] = {
      {{"/nonexistent/notify"}, 30, "-1"},
      {{"/bin/sh", "-c", "exit 3"}, 30, "3"},
      {{"/bin/sh", "-c", "kill -9 $$"}, 30, "137"},
      // Its whole process group goes: the sleep that the shell started too.
      {{"/bin/sh", "-c", "sleep 30; exit 0"}, 1, "-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    TempDir directory;
    const fs::path report = directory.path() / "REPORT";
    // Called in the watcher, a process of its own: it tells through a file.
    ASSERT_TRUE(StartDetachedProgram(c.arguments, {}, c.limitSeconds,
                                     [report](int status) { std::ofstream(report) << status; }));
    EXPECT_EQ(c.reported, WhenThere(report));
  }
}

}  // namespace
}  // namespace corvanto
