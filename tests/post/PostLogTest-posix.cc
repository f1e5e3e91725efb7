// corvanto-post's log: its own failures, and the door's lines in the same
// file, set once for both by --log or CORVANTO_LOG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Runs corvanto-post on a terminal, as a caller would, and then reads back the log it leaves.
// LinesOf picks out one program's lines, so the same file can be checked for the door's entry and
// for corvanto-post's own. The log is read only after ExitWithin has seen the program end. The
// tests cover a posted article, a caller whose terminal is also standard error, and a start that
// is refused.
const std::string kPost = CORVANTO_POST_BINARY;

// The texts of the log's lines that `program` wrote.
std::vector<std::string> LinesOf(const fs::path& log, const std::string& program) {
  // A log that was never created gives an empty list, so the caller's count fails instead of the
  // read.
  std::vector<std::string> texts;
  if (!fs::exists(log)) return texts;
  const std::string bytes = ReadBytes(log);
  // The bracket keeps the two programs apart: " corvanto[" does not match inside "
  // corvanto-post[".
  const std::string tag = " " + program + "[";
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    // A last line without a newline still counts; `at` then passes the size and ends the loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    // The tag must first occur right after 19 characters, the width of a stamp like 2026-12-24
    // 09:00:00. A line that only mentions the program further on is skipped.
    if (line.find(tag) != 19) continue;
    texts.push_back(line.substr(line.find("]: ") + 3));
  }
  return texts;
}

TEST(PostLog, OneSettingLogsForBothProgramsInOneFile) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    CallerOnTerminal::Environment environment;
  };
  // Named relative to the start directory: the door, which runs elsewhere,
  // still appends to that file.
  const Case cases[] = {
      {"--log", {"--log", "logs/news.log"}, {}},
      {"CORVANTO_LOG", {}, {{"CORVANTO_LOG", "logs/news.log"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh directories for each case, so the one door line expected below cannot come from the
    // case before.
    TempDir start;
    TempDir temp;
    fs::create_directories(start.path() / "TXT");
    fs::create_directories(start.path() / "logs");
    WriteBytes(start.path() / "DOOR32.SYS", Door32Sys("John McDonald"));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"5", "/TXTFILES(TXT)"});
    CallerOnTerminal::Environment environment = c.environment;
    environment.emplace_back("TMPDIR", temp.path().string());
    CallerOnTerminal caller(kPost, arguments, start.path(), environment);
    ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
    caller.Type("Net meeting\rAt the library at 7.\r/S\r");
    ASSERT_EQ(0, caller.ExitWithin(30)) << caller.output();

    const std::vector<std::string> door = LinesOf(start.path() / "logs" / "news.log", "corvanto");
    ASSERT_EQ(1u, door.size());
    // The log gives the resolved path, which differs from the plain one if the temporary directory
    // lies behind a symbolic link.
    const std::string bulletins = fs::canonical(start.path() / "TXT").string();
    EXPECT_EQ(0u, door[0].find("posted \"Net meeting\" by \"John McDonald\" from ")) << door[0];
    EXPECT_NE(std::string::npos, door[0].find(" bytes to " + bulletins + "/NEWS.ANS, ")) << door[0];
    EXPECT_NE(std::string::npos, door[0].find(" bytes to " + bulletins + "/NEWS.ASC; lock wait "))
        << door[0];
    const std::vector<std::string> post =
        LinesOf(start.path() / "logs" / "news.log", "corvanto-post");
    // Other lines from corvanto-post are allowed, but exactly one may report the post with the
    // door's run time.
    EXPECT_EQ(1, std::count_if(post.begin(), post.end(), [](const std::string& line) {
                return line.starts_with("posted ") && line.find("; the door ran ") != line.npos &&
                       line.ends_with(" ms");
              }));
  }
}

// A host that gives the caller's terminal as standard error too (inetd
// does) must not show the sysop's lines to the caller.
TEST(PostLog, TheCallerNeverSeesTheLog) {
  TempDir start;
  TempDir temp;
  fs::create_directories(start.path() / "TXT");
  WriteBytes(start.path() / "DOOR32.SYS", Door32Sys());
  const fs::path log = start.path() / "news.log";
  // The shell takes kPost as $0 and the rest as $@; exec then puts the program in its place, with
  // standard error joined to the terminal.
  CallerOnTerminal caller(
      "/bin/sh",
      {"-c", "exec \"$0\" \"$@\" 2>&1", kPost, "--log", log.string(), "5", "/TXTFILES(TXT)"},
      start.path(), {{"TMPDIR", temp.path().string()}});
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
  caller.Type("Net meeting\rAt the library at 7.\r/S\r");
  ASSERT_EQ(0, caller.ExitWithin(30)) << caller.output();
  EXPECT_EQ(1u, LinesOf(log, "corvanto").size());  // the line went to the file
  // The subject alone would match the echo of the caller's own typing, so the search includes the
  // log's wording and quotes.
  EXPECT_EQ(std::string::npos, caller.output().find("posted \"Net meeting\"")) << caller.output();
}

TEST(PostLog, AFailureLeavesItsLine) {
  TempDir start;
  const fs::path log = start.path() / "news.log";
  CallerOnTerminal caller(kPost, {"--log", log.string(), "--door", "/nonexistent/corvanto", "5"},
                          start.path());
  EXPECT_EQ(1, caller.ExitWithin(30)) << caller.output();
  // Comparing the whole list also proves that nothing else was logged. The start directory has no
  // drop file or TXT, yet the missing door is what gets reported.
  EXPECT_EQ(
      std::vector<std::string>{
          "refused: the door program /nonexistent/corvanto is missing: No such file or directory"},
      LinesOf(log, "corvanto-post"));
}

}  // namespace
}  // namespace corvanto
