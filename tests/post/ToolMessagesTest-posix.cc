// What corvanto-post and corvanto-admin tell of a failure: the board's
// paths as the sysop wrote them, the reason in the system's own words, the
// door's message quoted beside it, and a busy lock named with its time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "post/CallerOnTerminal.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;
const std::string kDoor = CORVANTO_BINARY;

enum class Failure { MissingDirectory, UnwritableDirectory, BusyLock, MissingBulletin };

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

// The lines of a log without their time and program.
std::vector<std::string> LogTexts(const std::string& log) {
  static const std::regex head(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d corvanto[-a-z]*\[\d+\]: )");
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    texts.push_back(std::regex_replace(log.substr(start, end - start), head, ""));
    start = end + 1;
  }
  return texts;
}

// A board in a place every user reaches, with the three programs beside it
// so that another user may run them too. Its directory is written in small
// letters ("nwes"), as the sysop gave it.
class Board {
 public:
  explicit Board(const fs::path& parent) : place_(parent) {
    for (const std::string& program : {kPost, kAdmin, kDoor}) {
      fs::copy_file(program, place_.path() / fs::path(program).filename());
    }
    fs::permissions(place_.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    fs::create_directories(place_.path() / "node");
    fs::permissions(place_.path() / "node", fs::perms::all);
    WriteBytes(place_.path() / "node" / "DORINFO1.DEF",
               CrLfLines({"Test BBS", "Sysop", "", "COM1", "0 BAUD,N,8,1", "0", "John", "Smith",
                          "City", "1", "100", "60"}));
  }

  fs::path Program(const std::string& built) const {
    return place_.path() / fs::path(built).filename();
  }
  fs::path Directory() const { return place_.path() / "srv" / "bbs" / "nwes"; }
  std::string Written() const { return Directory().string() + "/"; }
  fs::path Node() const { return place_.path() / "node"; }
  fs::path Log() const { return place_.path() / "node" / "news.log"; }

  void MakeWithBulletins() const {
    fs::create_directories(Directory());
    WriteBytes(Directory() / "NEWS.ANS", "earlier ANSI news\r\n");
    WriteBytes(Directory() / "NEWS.ASC", "earlier news\r\n");
  }

 private:
  TempDir place_;
};

// Runs `program` of the board in `directory`: as the board's user nobody
// where `asNobody` (this test runs as root), else as this user.
ProgramResult RunOnBoard(const Board& board, const std::string& built, const fs::path& directory,
                         std::vector<std::string> arguments, bool asNobody) {
  std::string program = board.Program(built).string();
  if (asNobody) {
    arguments.insert(arguments.begin(),
                     {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
    program = "/usr/bin/setpriv";
  }
  return RunProgram(program, directory, arguments, StandardInput::NullDevice,
                    StandardError::Collected);
}

// corvanto-admin holds the board's lock until the guard ends.
class HeldLock {
 public:
  HeldLock(const Board& board, const std::string& written)
      : hold_(StartProgram(board.Program(kAdmin).string(), board.Node(),
                           {"--textfiles", written, "lock", "hold", "--seconds", "60"})) {
    for (int tries = 0; tries < 200 && !held_; ++tries) {
      held_ =
          RunProgram(kAdmin, board.Node(), {"--textfiles", written, "lock", "try"}).exitStatus == 1;
      if (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~HeldLock() {
    hold_.Kill();
    (void)hold_.Finish();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool held() const { return held_; }

 private:
  RunningProgram hold_;
  bool held_ = false;
};

// The time of day the lock file tells it was taken, as the notice gives it.
std::string LockTakenAt(const Board& board) {
  FileStatus status;
  if (SystemFileServices().Status((board.Directory() / "NEWS.LCK").string(), status) !=
      FileFault::None) {
    return "?";
  }
  return TimeText(LocalTimeOfModified(status.modified)).substr(11);
}

struct Row {
  const char* what;
  Failure failure;
  std::vector<std::string> admin;     // the tool's command after --textfiles DIR
  std::string adminSays;              // its whole standard error; @DIR@ the directory as written
  std::vector<std::string> post;      // corvanto-post's arguments after --textfiles DIR
  std::vector<std::string> postLogs;  // its whole log lines; @ENTRY@ the waiting entry
  std::string callerReads;            // a whole line of the caller's screen
};

std::string Expanded(std::string text, const Board& board, const std::string& since) {
  text = Replaced(std::move(text), "@DIR@", board.Written());
  return Replaced(std::move(text), "@SINCE@", since);
}

TEST(ToolMessages, EachFailureNamesThePathAsWrittenAndTheSystemsReason) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "as root without setpriv";
  const ScopedEnvironment shortWait("CORVANTO_TEST_WAIT", "1");
  const std::vector<std::string> drop = {"--dropfile", "DORINFO1.DEF", "--door"};
  const Row rows[] = {
      {"a missing directory",
       Failure::MissingDirectory,
       {"remove", "1"},
       "corvanto-admin: failed locking the bulletins @DIR@NEWS.LCK: No such file or directory "
       "(\"Path not found\" at 1600:0050); nothing was changed\n",
       {"5"},
       {"refused: the textfiles directory @DIR@ cannot be looked into: No such file or directory"},
       "News posting is not available right now."},
      {"a directory the board's user cannot write",
       Failure::UnwritableDirectory,
       {"remove", "1"},
       "corvanto-admin: failed locking the bulletins @DIR@NEWS.LCK: Permission denied "
       "(\"Path/File access error\" at 1600:0050); nothing was changed\n",
       {"5"},
       {"refused: no new file can be made in the directory @DIR@ of the bulletin @DIR@NEWS.ANS: "
        "Permission denied"},
       "News posting is not available right now."},
      {"a lock another run holds",
       Failure::BusyLock,
       {"remove", "1"},
       "corvanto-admin: another node holds NEWS.LCK since @SINCE@; waiting\n"
       "corvanto-admin: failed locking the bulletins @DIR@NEWS.LCK: another run held the "
       "bulletins' lock for 1 s (\"Permission denied\" at 1600:0050); nothing was changed\n",
       {"5"},
       {"another node holds NEWS.LCK since @SINCE@; waiting",
        "left waiting @ENTRY@ by \"John Smith\", \"Net meeting\": the door ended with status 1, "
        "saying \"Permission denied in module CORVANTO at address 1600:0050\""},
       "another node holds NEWS.LCK since @SINCE@; waiting"},
      {"a missing bulletin",
       Failure::MissingBulletin,
       {"html"},
       "corvanto-admin: @DIR@NEWS.ANS: no such bulletin\n",
       {"--read"},
       {},
       "No news has been posted yet."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Board board(PlaceEveryUserReaches());
    bool asNobody = false;
    if (row.failure != Failure::MissingDirectory) board.MakeWithBulletins();
    if (row.failure == Failure::MissingBulletin) {
      fs::remove(board.Directory() / "NEWS.ANS");
      fs::remove(board.Directory() / "NEWS.ASC");
    }
    if (row.failure == Failure::UnwritableDirectory) {
      // Root's directory, which the board's user may read but not write.
      fs::permissions(board.Directory(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
      if (!root) {
        fs::permissions(board.Directory(), fs::perms::owner_write, fs::perm_options::remove);
      }
      asNobody = root;
    }
    std::unique_ptr<HeldLock> lock;
    std::string since;
    if (row.failure == Failure::BusyLock) {
      lock = std::make_unique<HeldLock>(board, board.Written());
      ASSERT_TRUE(lock->held());
      since = LockTakenAt(board);
    }

    std::vector<std::string> admin = {"--textfiles", board.Written()};
    admin.insert(admin.end(), row.admin.begin(), row.admin.end());
    const ProgramResult told = RunOnBoard(board, kAdmin, board.Node(), admin, asNobody);
    EXPECT_EQ(1, told.exitStatus);
    EXPECT_EQ(Expanded(row.adminSays, board, since), told.standardError);

    std::vector<std::string> post = drop;
    post.push_back(board.Program(kDoor).string());
    post.insert(post.end(), {"--log", board.Log().string(), "--textfiles", board.Written()});
    post.insert(post.end(), row.post.begin(), row.post.end());
    std::string screen;
    std::vector<std::string> logs;
    if (row.failure == Failure::BusyLock) {
      CallerOnTerminal caller(board.Program(kPost).string(), post, board.Node(), {});
      ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
      caller.Type("Net meeting\rAt the library at 7.\r/S\r");
      EXPECT_EQ(1, caller.ExitWithin(30));
      screen = caller.output();
      logs = LogTexts(ReadBytes(board.Log()));
      const std::vector<std::string> waiting = TempDirListing(board.Directory() / "NEWS.WAIT");
      ASSERT_EQ(1u, waiting.size());
      std::vector<std::string> wanted;
      for (const std::string& line : row.postLogs) {
        wanted.push_back(Replaced(Expanded(line, board, since), "@ENTRY@", waiting[0]));
      }
      // The door's own lines (its wait, its failure) come between.
      std::vector<std::string> own;
      for (const std::string& line : logs) {
        if (line.starts_with("another node") || line.starts_with("left waiting")) {
          own.push_back(line);
        }
      }
      EXPECT_EQ(wanted, own) << ReadBytes(board.Log());
    } else {
      const ProgramResult run = RunOnBoard(board, kPost, board.Node(), post, asNobody);
      EXPECT_EQ(row.failure == Failure::MissingBulletin ? 0 : 1, run.exitStatus);
      screen = run.standardOutput;
      std::vector<std::string> wanted;
      for (const std::string& line : row.postLogs) wanted.push_back(Expanded(line, board, since));
      EXPECT_EQ(wanted, LogTexts(run.standardError)) << run.standardError;
      EXPECT_EQ(wanted, LogTexts(ReadBytes(board.Log())));
    }
    const std::string line = Expanded(row.callerReads, board, since);
    EXPECT_NE(std::string::npos, screen.find("\r\n" + line + "\r\n")) << screen;
  }
}

// A start-up check that fails on the board's menu: the caller's line stays
// open with its one line until a key, so the caller reads it before the
// host's menu comes back.
TEST(ToolMessages, AFailedStartOfTheMenuWaitsForAKeyAfterItsLine) {
  TempDir start;
  WriteBytes(start.path() / "DORINFO1.DEF",
             CrLfLines({"Test BBS", "Sysop", "", "COM1", "0 BAUD,N,8,1", "0", "John", "Smith",
                        "City", "1", "100", "60"}));
  CallerOnTerminal caller(kPost, {"--menu", "--textfiles", "missing", "5"}, start.path(), {});
  ASSERT_TRUE(caller.WaitForText("News posting is not available right now.\r\n", 10))
      << caller.output();
  EXPECT_EQ(-1, caller.ExitWithin(0.5)) << caller.output();
  caller.Type("x");
  EXPECT_EQ(1, caller.ExitWithin(10));
}

// A typo in the host's entry: the caller's line gets one line, and the
// usage goes only to a standard error of its own.
TEST(ToolMessages, ATypoInTheHostsEntrySendsOneLineToTheCaller) {
  TempDir start;
  const std::string line =
      "corvanto-post: unknown option --textfile (corvanto-post --help shows the options)";
  CallerOnTerminal caller(kPost, {"--textfile", "TXT", "5"}, start.path(), {});
  EXPECT_EQ(2, caller.ExitWithin(10));
  EXPECT_EQ(line + "\r\n", caller.output());

  const ProgramResult run = RunProgram(kPost, start.path(), {"--textfile", "TXT", "5"},
                                       StandardInput::NullDevice, StandardError::Collected);
  EXPECT_EQ(2, run.exitStatus);
  EXPECT_EQ(line + "\r\n", run.standardOutput);
  const std::vector<std::string> logged = LogTexts(run.standardError);
  ASSERT_LE(3u, logged.size()) << run.standardError;
  EXPECT_EQ("refused: unknown option --textfile", logged[0]);
  EXPECT_EQ(line, logged[1]);
  EXPECT_TRUE(logged[2].starts_with("Usage: corvanto-post ")) << logged[2];
}

}  // namespace
}  // namespace corvanto
