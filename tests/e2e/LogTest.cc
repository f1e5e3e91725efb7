// The sysop's log of the built door and tool: one line for each post,
// change and failure, appended to the file that CORVANTO_LOG or --log names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/AdminE2e.h"
#include "e2e/E2e.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// One line of the log: "YYYY-MM-DD HH:MM:SS program[pid]: text".
struct LogEntry {
  std::string program;
  std::string text;
};

std::vector<LogEntry> LogEntriesOf(const fs::path& file) {
  std::vector<LogEntry> entries;
  if (!fs::exists(file)) return entries;
  std::string log = ReplaceAll(ReadBytes(file), "\r\n", "\n");
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const std::size_t open = line.find('[', 20);
    const std::size_t text = line.find("]: ", open);
    if (line.size() < 20 || open == std::string::npos || text == std::string::npos) {
      entries.push_back({"(not a log line)", line});
      continue;
    }
    entries.push_back({line.substr(20, open - 20), line.substr(text + 3)});
  }
  return entries;
}

// CORVANTO_LOG for the programs this test starts, unset again at the end.
class LogVariable {
 public:
  explicit LogVariable(const fs::path& file) { SetEnvironmentValue("CORVANTO_LOG", file.string()); }
  ~LogVariable() { SetEnvironmentValue("CORVANTO_LOG", ""); }
};

// `text` with @NODE@ made the directory as the programs show it, and each
// "/" in the path after it this system's separator.
std::string Expected(std::string text, const TempDir& dir) {
  const std::string node = fs::canonical(dir.path()).make_preferred().string();
  for (std::size_t at = text.find("@NODE@"); at != std::string::npos;
       at = text.find("@NODE@", at)) {
    text.replace(at, 6, node);
    for (at += node.size(); at < text.size() && text[at] != ' ' && text[at] != ':'; ++at) {
      if (text[at] == '/') text[at] = static_cast<char>(fs::path::preferred_separator);
    }
  }
  return text;
}

TEST(Log, TheDoorLogsEachPostAndFailureInOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* lockDirectory;  // a directory standing where the lock goes, or ""
    std::string dropFile;       // "" keeps the fixture's
    int status;
    std::string screen;  // what the door shows at its end
    std::string text;    // the log line; @NODE@ the node directory
  };
  const Case cases[] = {
      {"a post",
       {"5"},
       "",
       "",
       0,
       "\x1B[31mDone\x1B[0m\r\n",
       "posted \"Hello\" by \"John Smith\" from @NODE@: @ANS@ bytes to @NODE@/NEWS.ANS, @ASC@ "
       "bytes to @NODE@/NEWS.ASC; lock wait @MS@ ms, run @MS@ ms"},
      {"a directory that does not exist",
       {"5", "/TXTFILES(MISSING)"},
       "",
       "",
       1,
       "Path not found in module CORVANTO at address 1600:0050\r\n",
       "failed locking the bulletins @NODE@/MISSING/NEWS.LCK: a directory in the way does not "
       "exist (\"Path not found\" at 1600:0050); the article waits in @NODE@/CORVANTO.ASW"},
      {"a lock the door cannot open",
       {"5"},
       "NEWS.LCK",
       "",
       1,
       "Path/File access error in module CORVANTO at address 1600:0050\r\n",
       "failed locking the bulletins @NODE@/NEWS.LCK: this user may not open or change the file "
       "there, or it is no plain file (\"Path/File access error\" at 1600:0050); the article "
       "waits in @NODE@/CORVANTO.ASW"},
      {"a drop file of three lines",
       {"5"},
       "",
       CrLfLines({"BBS", "SYSOP", "OP"}),
       1,
       "Input past end of file in module CORVANTO at address 1300:0070\r\n",
       "failed reading a file @NODE@/DORINFO1.DEF: the file ends before the lines it must hold "
       "(\"Input past end of file\" at 1300:0070); the article waits in @NODE@/CORVANTO.ASW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    TempDir logs;
    CopyFixture(node, "worked-example/before");
    if (!c.dropFile.empty()) node.Write("DORINFO1.DEF", c.dropFile);
    if (*c.lockDirectory) fs::create_directory(node.path() / c.lockDirectory);
    const LogVariable variable(logs.path() / "news.log");

    const ProgramResult run = RunDoorIn(node, c.arguments);

    EXPECT_EQ(c.status, run.exitStatus);
    EXPECT_TRUE(run.standardOutput.ends_with(c.screen)) << run.standardOutput;
    std::string text = Expected(c.text, node);
    if (c.status == 0) {
      text = ReplaceAll(text, "@ANS@", std::to_string(fs::file_size(node.path() / "NEWS.ANS")));
      text = ReplaceAll(text, "@ASC@", std::to_string(fs::file_size(node.path() / "NEWS.ASC")));
    }
    const std::vector<LogEntry> entries = LogEntriesOf(logs.path() / "news.log");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("corvanto", entries[0].program);
    // Durations are whatever they were: each @MS@ stands for a number.
    EXPECT_EQ(text, std::regex_replace(entries[0].text, std::regex(" [0-9]+ ms"), " @MS@ ms"));
  }
}

// The post's line tells how long the run waited for another node's lock:
// here the lock is let go a second after the run starts.
TEST(Log, TheDoorLogsHowLongItWaitedForTheLock) {
  TempDir node;
  TempDir logs;
  CopyFixture(node, "worked-example/before");
  const LogVariable variable(logs.path() / "news.log");
  FileHandle other;
  ASSERT_EQ(FileFault::None,
            SystemFileServices().Lock((node.path() / "NEWS.LCK").string(), 0, other));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    (void)SystemFileServices().Unlock(other);
  });
  const ProgramResult run = RunDoorIn(node, {"5"});
  release.join();
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
  const std::vector<LogEntry> entries = LogEntriesOf(logs.path() / "news.log");
  // The wait is told as it begins, then the post with its length.
  ASSERT_EQ(2u, entries.size());
  EXPECT_TRUE(std::regex_match(entries[0].text,
                               std::regex("another node holds NEWS.LCK since [0-9:]{8}; waiting")))
      << entries[0].text;
  std::smatch waited;
  ASSERT_TRUE(std::regex_search(entries[1].text, waited,
                                std::regex("; lock wait ([0-9]+) ms, run ([0-9]+) ms$")))
      << entries[1].text;
  EXPECT_GE(std::stoi(waited[1].str()), 900) << entries[1].text;
  EXPECT_GE(std::stoi(waited[2].str()), std::stoi(waited[1].str())) << entries[1].text;
}

TEST(Log, TheToolLogsEachChangeAndFailureInOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;  // after --log, where it is given
    bool logOption;                      // --log FILE rather than CORVANTO_LOG
    const char* lockDirectory;
    int status;
    std::string text;  // the log line; @OUT@ what the tool printed, without its line end
  };
  const Case cases[] = {
      {"remove", {"remove", "1"}, false, "", 0, "@OUT@"},
      {"remove two", {"remove", "1", "2"}, true, "", 0, "@OUT@"},
      {"backups on", {"backups", "on", "--keep", "3"}, true, "", 0, "@OUT@"},
      {"backups off", {"backups", "off"}, false, "", 0, "@OUT@"},
      {"restore",
       {"restore", "NONE"},
       false,
       "",
       1,
       "failed: no backup NONE: VERSION is a name from the Version column of restore's list, as "
       "20270104-093000 (restore without a version lists them); nothing was changed"},
      {"an article that is not there",
       {"remove", "9"},
       true,
       "",
       1,
       "failed: no article 9: the bulletins hold 2 articles (nothing changed); nothing was "
       "changed"},
      {"a lock the tool cannot open",
       {"remove", "1"},
       false,
       "NEWS.LCK",
       1,
       "failed locking the bulletins @NODE@/NEWS.LCK: @DIRECTORY@ (\"Path/File access error\" at "
       "1600:0050); nothing was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    TempDir logs;
    node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    PostArticle(node, "First", {"one"}, {});
    PostArticle(node, "Second", {"two"}, {});
    if (*c.lockDirectory) {
      fs::remove(node.path() / c.lockDirectory);  // the door's lock, in the way of a directory
      fs::create_directory(node.path() / c.lockDirectory);
    }
    const fs::path log = logs.path() / "admin.log";
    std::vector<std::string> arguments;
    if (c.logOption) arguments = {"--log", log.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const LogVariable variable(c.logOption ? logs.path() / "other.log" : log);

    const AdminResult run = RunAdminIn(node.path(), arguments);

    ASSERT_EQ(c.status, run.exitStatus) << run.standardError;
    std::string printed = ReplaceAll(run.standardOutput, "\n", "; ");
    if (printed.ends_with("; ")) printed.resize(printed.size() - 2);
    const std::vector<LogEntry> entries = LogEntriesOf(log);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("corvanto-admin", entries[0].program);
    // The reason is the system's own, as it tells of a directory opened as a file.
    FileHandle handle;
    const FileFault fault =
        SystemFileServices().Lock((node.path() / "NEWS.LCK").string(), 0, handle);
    if (fault == FileFault::None) (void)SystemFileServices().Unlock(handle);
    const std::string directoryWords = fault == FileFault::None ? "" : FaultReason(fault);
    EXPECT_EQ(ReplaceAll(ReplaceAll(Expected(c.text, node), "@OUT@", printed), "@DIRECTORY@",
                         directoryWords),
              entries[0].text);
    EXPECT_FALSE(fs::exists(logs.path() / "other.log"));  // --log wins
    // The tool's own report is all that standard error shows of a failure.
    if (c.status != 0) {
      EXPECT_EQ(1, std::count(run.standardError.begin(), run.standardError.end(), '\n'));
    }
  }
}

}  // namespace
}  // namespace corvanto
