/*
 * Runs small /bin/sh scripts through RunProgram and compares the exit status and the collected
 * bytes with exact expectations, for input, output, a signal and arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

// The end-to-end tests rest on these: the directory, the null device on
// standard input, the whole output however long, and the exit status.
TEST(RunProgram, RunsTheProgramInTheDirectoryAndGivesItsOutputAndStatus) {
  TempDir dir;
  dir.Write("NODE.TXT", "node\r\n");
  struct Case {
    const char* what;
    std::string script;
    StandardInput standardInput;
    int exitStatus;
    std::string standardOutput;
  };
  // The 1000 * 300 = 300000 zero bytes exceed a Linux pipe's default 64 KiB, so a launcher that
  // waited for the end before reading would hang here.
  const Case cases[] = {
      {"directory and status", "cat NODE.TXT; exit 3", StandardInput::NullDevice, 3, "node\r\n"},
      {"input at its end", "cat; echo done", StandardInput::NullDevice, 0, "done\n"},
      {"input closed", "if cat 2>/dev/null; then echo open; else echo closed; fi",
       StandardInput::Closed, 0, "closed\n"},
      {"more than a pipe holds", "dd if=/dev/zero bs=1000 count=300 2>/dev/null",
       StandardInput::NullDevice, 0, std::string(300000, '\0')},
      {"ended by a signal", "kill -TERM $$", StandardInput::NullDevice, 128 + 15, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult run = RunProgram("/bin/sh", dir.path(), {"-c", c.script}, c.standardInput);
    EXPECT_EQ(c.exitStatus, run.exitStatus);
    EXPECT_EQ(c.standardOutput, run.standardOutput);
  }
  EXPECT_EQ(127, RunProgram("/nonexistent/program", dir.path(), {}).exitStatus);
}

TEST(RunProgram, PassesEachArgumentAsItStands) {
  TempDir dir;
  // After -c and the script, sh takes the next word as $0, so "$@" starts at 5 /NOKILL. printf
  // repeats its format for each argument, so a split at the blank would show as an extra pair of
  // brackets.
  const ProgramResult run =
      RunProgram("/bin/sh", dir.path(), {"-c", "printf '[%s]' \"$@\"", "sh", "5 /NOKILL", "", "*"});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("[5 /NOKILL][][*]", run.standardOutput);
}

}  // namespace
}  // namespace corvanto
