// The waiting room under what goes wrong around an entry: its files on the
// disk before its door runs, its removal killed part-way, a look at it that
// fails, a door that fails with entries after it, the host's stop while
// another node holds an entry, the sysop's drop while a node posts it; and
// when the caller is told, with what waits after their own article.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/FaultyFileServices.h"
#include "support/RunProgram.h"
#include "support/SystemCalls.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;
using Environment = CallerOnTerminal::Environment;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kFaultyPost = CORVANTO_FAULTY_POST;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;
const std::string kFaultyAdmin = CORVANTO_FAULTY_ADMIN_BINARY;
const std::string kCaptureDoor = CORVANTO_CAPTURE_DOOR;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A board in TXT below the start directory, its doors' captures in a
// directory of their own.
class Board {
 public:
  Board() { fs::create_directories(start() / "TXT"); }
  const fs::path& start() const { return start_.path(); }
  fs::path Room() const { return start() / "TXT" / "NEWS.WAIT"; }
  std::vector<std::string> Entries() const { return TempDirListing(Room()); }
  // What the stand-in door posted, a subject a line, in the order posted.
  std::string Posted() const {
    return fs::exists(captured_.path() / "POSTED") ? ReadBytes(captured_.path() / "POSTED") : "";
  }
  bool DoorStarted() const { return fs::exists(captured_.path() / "CWD"); }
  void ForgetDoorRuns() const { fs::remove(captured_.path() / "CWD"); }
  // The board as `other` stands (its waiting room too).
  void CopyFrom(const Board& other) const {
    fs::copy(other.start(), start(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  Environment DoorEnvironment(Environment more = {}) const {
    more.emplace_back("CORVANTO_CAPTURE", captured_.path().string());
    return more;
  }

  // A caller on the stand-in door, typing `subject` and a line, then /S.
  // This terminal answers no probe of the character set: cp437, named, is
  // what the probe would settle on, without its wait.
  std::unique_ptr<CallerOnTerminal> Caller(const std::string& subject, const Environment& more,
                                           const std::string& program = kPost) const {
    WriteBytes(start() / "DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
    auto caller = std::make_unique<CallerOnTerminal>(
        program,
        std::vector<std::string>{"--charset", "cp437", "--door", kCaptureDoor, "5",
                                 "/TXTFILES(TXT)"},
        start(), DoorEnvironment(more));
    if (!caller->WaitForText("Subject: ", 10)) throw std::runtime_error(caller->output());
    caller->Type(subject + "\rA line.\r/S\r");
    return caller;
  }

  // An article whose door failed: it waits.
  void LeaveWaiting(const std::string& subject) const {
    const auto caller = Caller(subject, {{"CORVANTO_CAPTURE_STATUS", "1"}});
    if (caller->ExitWithin(30) != 1) throw std::runtime_error(caller->output());
  }

 private:
  TempDir start_;
  TempDir captured_;
};

// The entry's files (answer, drop file, WAITING.INF) are each put on the
// disk before WAITING.INF takes its name, and the entry and the room after
// it, all before the door is started: a crash loses no saved article.
TEST(WaitingFaults, AnEntrysFilesAreOnTheDiskBeforeItsDoorStarts) {
  const std::string strace = StraceProgram();
  if (strace.empty()) GTEST_SKIP() << "strace is missing: the flushes are not traced";
  Board board;
  const fs::path log = board.start() / ".." / (board.start().filename().string() + ".strace");
  WriteBytes(board.start() / "DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
  CallerOnTerminal caller(
      strace,
      {"-f", "-qq", "-y", "-o", log.string(), "-e",
       "trace=write,fsync,fdatasync,rename,renameat,renameat2,execve", kPost, "--door",
       kCaptureDoor, "5", "/TXTFILES(TXT)"},
      board.start(),
      // A sanitized build's leak check cannot run under
      // strace: it would fail the door's version check.
      board.DoorEnvironment({{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}}));
  ASSERT_TRUE(caller.WaitForText("Subject: ", 20)) << caller.output();
  caller.Type("Flushed news\rA line.\r/S\r");
  const int status = caller.ExitWithin(60);
  const std::string traced = fs::exists(log) ? ReadBytes(log) : "";
  fs::remove(log);
  if (status != 0 && traced.empty()) GTEST_SKIP() << "strace cannot trace here";
  ASSERT_EQ(0, status) << caller.output();
  const std::vector<SystemCall> calls = CallsOf(traced);
  std::size_t named = calls.size(), doorStart = calls.size();
  std::string entry;
  for (std::size_t index = 0; index < calls.size(); ++index) {
    const SystemCall& call = calls[index];
    if (named == calls.size() && call.name.starts_with("rename") && call.quoted.size() == 2 &&
        BaseName(call.quoted[1]) == "WAITING.INF") {
      named = index;
      entry = fs::path(call.quoted[1]).parent_path().filename().string();
    }
    if (named < index && call.name == "execve" && !call.quoted.empty() &&
        call.quoted[0] == kCaptureDoor) {
      doorStart = std::min(doorStart, index);
    }
  }
  ASSERT_LT(named, doorStart) << traced;
  for (const char* file : {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.TMP"}) {
    SCOPED_TRACE(file);
    std::size_t lastWrite = calls.size(), flush = calls.size();
    for (std::size_t index = 0; index < named; ++index) {
      const std::string& path = calls[index].descriptorPath;
      if (BaseName(path) != file || !Holds(path, entry)) continue;
      if (calls[index].name == "write") lastWrite = index;
      if (IsFlush(calls[index])) flush = index;
    }
    ASSERT_LT(lastWrite, calls.size()) << traced;
    EXPECT_LT(flush, named) << file << " is not flushed before WAITING.INF is named\n" << traced;
    EXPECT_LT(lastWrite, flush) << "bytes written to " << file << " after its flush\n" << traced;
  }
  for (const std::string& directory : {entry, std::string("NEWS.WAIT")}) {
    SCOPED_TRACE(directory);
    std::size_t flush = calls.size();
    for (std::size_t index = named; index < doorStart; ++index) {
      if (IsFlush(calls[index]) && BaseName(calls[index].descriptorPath) == directory) {
        flush = index;
      }
    }
    EXPECT_LT(flush, doorStart) << directory << " is not flushed before the door starts\n"
                                << traced;
  }
}

// The sysop's drop killed at each of its file calls: the entry stands whole
// or without its answer, never as an answer whose poster or WAITING.INF is
// gone, and the next post gives the article once under its poster's name,
// or not at all.
TEST(WaitingFaults, ADropKilledAtAnyFileCallLeavesNoAnswerWithoutItsEntry) {
  Board waiting;
  waiting.LeaveWaiting("Dropped news");
  const std::string entry = waiting.Entries().at(0);
  std::size_t calls = 0;
  {
    Board board;
    board.CopyFrom(waiting);
    const ProgramResult run = RunProgram(
        kFaultyAdmin, board.start(), {"0", "Kill", "--textfiles", "TXT", "waiting", "drop", entry});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    calls = FileCallsOf(run.standardOutput);
  }
  ASSERT_GT(calls, 5u);
  for (std::size_t call = 1; call <= calls; ++call) {
    SCOPED_TRACE("killed at file call " + std::to_string(call));
    Board board;
    board.CopyFrom(waiting);
    const ProgramResult run =
        RunProgram(kFaultyAdmin, board.start(),
                   {std::to_string(call), "Kill", "--textfiles", "TXT", "waiting", "drop", entry});
    if (run.exitStatus == 0) continue;  // a call that is never made to fail
    ASSERT_EQ(kKilledStatus, run.exitStatus) << run.standardOutput;
    const fs::path directory = board.Room() / entry;
    if (fs::exists(directory / "CORVANTO.ASW")) {
      EXPECT_TRUE(fs::exists(directory / "DORINFO1.DEF"));
      EXPECT_TRUE(fs::exists(directory / "WAITING.INF"));
    }
    const ProgramResult next =
        RunProgram(kAdmin, board.start(), {"--textfiles", "TXT", "waiting", "post"});
    EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
    const std::string bulletin = fs::exists(board.start() / "TXT" / "NEWS.ASC")
                                     ? ReadBytes(board.start() / "TXT" / "NEWS.ASC")
                                     : "";
    if (Holds(bulletin, "Dropped news")) {
      EXPECT_TRUE(Holds(bulletin, "Posted by Ann Lee on ")) << bulletin;
    }
    EXPECT_EQ(std::vector<std::string>{}, board.Entries());
  }
}

// The file call of a whole run of the faulty corvanto-post that looks at
// the entry's answer file once its door has ended (the last look there).
std::size_t LookAfterTheDoor() {
  Board board;
  const fs::path calls = board.start() / ".." / (board.start().filename().string() + ".calls");
  const auto caller = board.Caller("Kept news",
                                   {{"CORVANTO_CAPTURE_KEEP", "1"},
                                    {"CORVANTO_FAULTY_POST", "0 Kill"},
                                    {"CORVANTO_FAULTY_POST_CALLS", calls.string()}},
                                   kFaultyPost);
  EXPECT_EQ(1, caller->ExitWithin(30)) << caller->output();
  const std::vector<std::string> lines = SplitLines(ReplaceAll(ReadBytes(calls), "\n", "\r\n"));
  fs::remove(calls);
  std::size_t last = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (lines[index].starts_with("Status ") && Holds(lines[index], "NEWS.WAIT") &&
        lines[index].ends_with("CORVANTO.ASW")) {
      last = index + 1;  // 1-based
    }
  }
  return last;
}

// A door that ends well but leaves the answer file (as the door does for a
// help request) posted nothing: when the look at the answer file fails, the
// article waits; it is never removed as posted.
TEST(WaitingFaults, AFailedLookAtTheAnswerAfterTheDoorLeavesTheArticleWaiting) {
  const std::size_t look = LookAfterTheDoor();
  ASSERT_GT(look, 0u);
  for (const WalkedFault& fault : kWalkedFaults) {
    SCOPED_TRACE(fault.name);
    Board board;
    // The door ends with 0 and keeps the answer: a tail of its own says so.
    const auto caller =
        board.Caller("Kept news",
                     {{"CORVANTO_CAPTURE_KEEP", "1"},
                      {"CORVANTO_FAULTY_POST", std::to_string(look) + " " + fault.name}},
                     kFaultyPost);
    EXPECT_EQ(1, caller->ExitWithin(30));
    EXPECT_TRUE(Holds(caller->output(), "The article is saved and will be posted later."))
        << caller->output();
    const std::vector<std::string> entries = board.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_TRUE(fs::exists(board.Room() / entries[0] / "CORVANTO.ASW"));
  }
}

// After an entry whose door fails, every later entry waits, the caller's
// own among them: none is posted out of its turn, and the caller, whose
// article was not posted although an older one was, is told so with exit
// status 1.
TEST(WaitingFaults, AfterAFailedEntryTheLaterOnesWaitAndTheCallerIsToldSo) {
  struct Case {
    const char* failOn;
    const char* posted;  // what the stand-in door posted, in order
    std::size_t waiting;
  };
  const Case cases[] = {
      {"Second news", "First news\n", 3},                        // an older entry fails
      {"Own news", "First news\nSecond news\nThird news\n", 1},  // the caller's own fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failOn);
    Board board;
    for (const char* subject : {"First news", "Second news", "Third news"}) {
      board.LeaveWaiting(subject);
    }
    const auto caller = board.Caller("Own news", {{"CORVANTO_CAPTURE_FAIL_ON", c.failOn}});
    EXPECT_EQ(1, caller->ExitWithin(30));
    EXPECT_TRUE(Holds(caller->output(), "The article is saved and will be posted later."))
        << caller->output();
    EXPECT_EQ(c.posted, board.Posted());
    EXPECT_EQ(c.waiting, board.Entries().size());
  }
}

// The requests that wait for a lock on `file` (/proc/locks marks them
// "->" and names the file by its device and inode).
std::size_t BlockedRequestsFor(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return 0;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::istringstream locks(ReadBytes("/proc/locks"));
  std::size_t blocked = 0;
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos) ++blocked;
  }
  return blocked;
}

// The host stops a caller's run while it waits for an entry that another
// node holds: the run ends within a few seconds, its article saved.
TEST(WaitingFaults, TheHostsStopEndsTheWaitForAnEntryAnotherNodeHolds) {
  Board board;
  board.LeaveWaiting("Held news");
  const std::string held = board.Entries().at(0);
  FileHandle lock;
  ASSERT_EQ(FileFault::None,
            SystemFileServices().Lock((board.Room() / held / "POSTING.LCK").string(), 0, lock));
  const auto caller = board.Caller("Own news", {});
  ASSERT_TRUE(caller->WaitForText("Posting the article...", 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // However long it waits, the run asks for the lock once: requests given
  // up and asked anew would pile up at a network file system's lock server.
  EXPECT_GE(1u, BlockedRequestsFor(board.Room() / held / "POSTING.LCK"));
  caller->SendSignal(SIGTERM, false);
  const int status = caller->ExitWithin(10);
  (void)SystemFileServices().Unlock(lock);
  EXPECT_EQ(1, status) << caller->output();
  EXPECT_TRUE(Holds(caller->output(), "The article is saved and will be posted later."))
      << caller->output();
  EXPECT_EQ("", board.Posted());
  EXPECT_EQ(2u, board.Entries().size());
}

// The sysop drops an entry while a node posts it: the drop is refused and
// the node posts the article once.
TEST(WaitingFaults, ADropWhileANodePostsTheEntryIsRefused) {
  Board board;
  board.LeaveWaiting("Older news");
  const std::string older = board.Entries().at(0);
  board.ForgetDoorRuns();
  const auto caller = board.Caller("Own news", {{"CORVANTO_CAPTURE_SLEEP_MS", "2000"}});
  for (int wait = 0; wait < 100 && !board.DoorStarted(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(board.DoorStarted());
  const ProgramResult dropped =
      RunProgram(kAdmin, board.start(), {"--textfiles", "TXT", "waiting", "drop", older},
                 StandardInput::NullDevice, StandardError::Collected);
  EXPECT_EQ(1, dropped.exitStatus) << dropped.standardOutput;
  EXPECT_TRUE(Holds(dropped.standardError, "is being posted now: not dropped"))
      << dropped.standardError;
  EXPECT_EQ(0, caller->ExitWithin(30)) << caller->output();
  EXPECT_EQ("Older news\nOwn news\n", board.Posted());
  EXPECT_EQ(std::vector<std::string>{}, board.Entries());
}

// An article that waits after the caller's own (saved later, its run gone)
// is posted by the caller's run only once the caller has been told that
// their own article stands.
TEST(WaitingFaults, ACallerIsToldBeforeTheArticlesAfterTheirsArePosted) {
  Board board;
  board.LeaveWaiting("Later news");
  const fs::path later = board.Room() / "20991231-235959-0001-1";
  fs::rename(board.Room() / board.Entries().at(0), later);
  const auto caller = board.Caller("Own news", {{"CORVANTO_CAPTURE_SLEEP_MS", "1000"}});
  ASSERT_TRUE(caller->WaitForText("Done. The article is posted", 20)) << caller->output();
  // The later article's door runs a second at least: it is not posted yet.
  EXPECT_TRUE(fs::exists(later / "CORVANTO.ASW"));
  EXPECT_EQ(0, caller->ExitWithin(30));
  EXPECT_EQ("Own news\nLater news\n", board.Posted());
  EXPECT_EQ(std::vector<std::string>{}, board.Entries());
}

}  // namespace
}  // namespace corvanto
