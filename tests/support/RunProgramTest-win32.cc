#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

const char kShell[] = "C:\\windows\\system32\\cmd.exe";

// The end-to-end tests rest on these: the directory, the null device on
// standard input, the output, the exit status, and a command line handed
// over as it stands, blanks and all, as a host hands a door its tail.
TEST(RunProgram, RunsTheProgramInTheDirectoryAndGivesItsOutputAndStatus) {
  TempDir dir;
  dir.Write("NODE.TXT", "node\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardOutput;
  };
  const Case cases[] = {
      {"directory and status", {"/c", "type NODE.TXT& exit 3"}, 3, "node\r\n"},
      {"input at its end", {"/c", "more& echo done"}, 0, "done\r\n"},
      {"the tail as it stands", {"/c", "echo [a  b]   \"c\""}, 0, "[a  b]   \"c\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult run = RunProgram(kShell, dir.path(), c.arguments);
    EXPECT_EQ(c.exitStatus, run.exitStatus);
    EXPECT_EQ(c.standardOutput, run.standardOutput);
  }
  EXPECT_EQ(kNotStartedStatus,
            RunProgram("C:\\nonexistent\\program.exe", dir.path(), {}).exitStatus);
}

TEST(RunProgram, KillEndsAProgramAtOnce) {
  TempDir dir;
  RunningProgram waiting =
      StartProgram(kShell, dir.path(), {"/c", "for /l %i in (1,1,100000000) do rem"});
  EXPECT_EQ(-1, waiting.StatusIfEnded());
  waiting.Kill();
  EXPECT_EQ(kKilledStatus, waiting.Finish().exitStatus);
}

}  // namespace
}  // namespace corvanto
