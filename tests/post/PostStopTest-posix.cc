// A caller's article through corvanto-post when things go wrong after its
// /S: corvanto-post or the door killed at each of their file calls, the
// host stopping corvanto-post with its signals, another node holding the
// bulletins meanwhile. After the next caller's run every article stands
// once in both bulletins, under its own poster and date, and nothing of
// either run is left.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/FaultyFileServices.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kFaultyPost = CORVANTO_FAULTY_POST;
const std::string kFaultyDoor = CORVANTO_FAULTY_BINARY;
const std::string kFirstKeys = "First article\rFrom Ann.\r/S\r";
const std::string kSecondKeys = "Second article\rFrom John.\r/S\r";

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
  return text;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// One node of a board whose bulletins hold an earlier article (or, new,
// none): Ann Lee calls first (the host's DOOR32.SYS in the node directory),
// then the host hands the node to John Smith with a fresh DOOR.SYS.
class Node {
 public:
  explicit Node(bool earlierArticle = true) : earlier_(earlierArticle) {
    fs::create_directories(start() / "TXT");
    if (!earlierArticle) return;
    WriteBytes(start() / "TXT" / "CORVANTO.ASW", "Earlier article\r\nFrom the sysop.\r\n");
    if (RunProgram(CORVANTO_BINARY, start() / "TXT", {"5"}).exitStatus != 0) {
      throw std::runtime_error("the earlier article could not be posted");
    }
  }
  const fs::path& start() const { return start_.path(); }
  // The first caller's run reaches the board through `first`, the second
  // caller's through `second`: two mounts of the start directory, as two
  // machines reach one board by two paths.
  void RunThrough(const fs::path& first, const fs::path& second,
                  std::function<void()> betweenCallers) {
    first_ = first;
    second_ = second;
    betweenCallers_ = std::move(betweenCallers);
  }
  fs::path Room() const { return start() / "TXT" / "NEWS.WAIT"; }
  std::string Bulletin(const char* name) const { return ReadBytes(start() / "TXT" / name); }

  // Starts the first caller's run and types the whole article with its /S.
  std::unique_ptr<CallerOnTerminal> StartFirstCaller(const std::string& program,
                                                     std::vector<std::string> options,
                                                     const CallerOnTerminal::Environment& more) {
    WriteBytes(start() / "DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
    // The walks start many calls: each caller's terminal is named, so no
    // run waits for a cursor report.
    options.insert(options.end(), {"--charset", "cp437", "5", "/TXTFILES(TXT)"});
    auto caller = std::make_unique<CallerOnTerminal>(program, options,
                                                     first_.empty() ? start() : first_, more);
    if (!caller->WaitForText("Subject: ", 10)) throw std::runtime_error(caller->output());
    caller->Type(kFirstKeys);
    // The keys went in one piece: once /S shows, its line end has arrived
    // too, and the host's stop can only come after it.
    caller->WaitForText(" 2: /S", 10);
    return caller;
  }

  int FirstCaller(const std::string& program, const std::vector<std::string>& options,
                  const CallerOnTerminal::Environment& more, std::string* screen = nullptr,
                  std::string* log = nullptr) {
    const auto caller = StartFirstCaller(program, options, more);
    const int status = caller->ExitWithin(60);
    if (screen) *screen = caller->output();
    if (log) *log = caller->errorOutput();
    return status;
  }

  int SecondCaller() {
    if (betweenCallers_) betweenCallers_();
    fs::remove(start() / "DOOR32.SYS");
    WriteBytes(start() / "DOOR.SYS", DoorSys());
    CallerOnTerminal caller(kPost, {"--charset", "cp437", "5", "/TXTFILES(TXT)"},
                            second_.empty() ? start() : second_);
    if (!caller.WaitForText("Subject: ", 10)) return -2;
    caller.Type(kSecondKeys);
    return caller.ExitWithin(60);
  }

  // Both articles once (the first `firstCount` times), each under its own
  // name and today's date, the newer on top; nothing left of either run.
  void ExpectBothOnce(std::size_t firstCount, const std::string& today) const {
    for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
      SCOPED_TRACE(name);
      const std::string bulletin = Bulletin(name);
      EXPECT_EQ(firstCount, CountOf(bulletin, "First article")) << bulletin;
      EXPECT_EQ(firstCount, CountOf(bulletin, "Posted by Ann Lee on " + today));
      EXPECT_EQ(1u, CountOf(bulletin, "Second article"));
      EXPECT_EQ(earlier_ ? 1u : 0u, CountOf(bulletin, "Earlier article"));
      EXPECT_EQ(1u, CountOf(bulletin, "Posted by John Smith on " + today));
      if (firstCount > 0) {
        EXPECT_LT(bulletin.find("Second article"), bulletin.find("First article"));
      }
    }
    EXPECT_EQ((std::vector<std::string>{"DOOR.SYS", "TXT"}), TempDirListing(start()));
    // A door killed right after it used the answer up leaves its commit's
    // marker; the second caller's commit removes it, as its entry is gone.
    // A board new to the first caller keeps backups: NEWS.BAK and its pairs.
    // The trail holds the second caller's post whatever became of the first.
    std::vector<std::string> listing = TempDirListing(start() / "TXT");
    const std::size_t all = listing.size();
    std::erase_if(listing, [](const std::string& name) { return name.starts_with("NEWS.BAK"); });
    EXPECT_EQ(
        (std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK", "NEWS.TRAIL", "NEWS.WAIT"}),
        listing);
    EXPECT_EQ(!earlier_, all > listing.size());
    EXPECT_NE(std::string::npos,
              ReadBytes(start() / "TXT" / "NEWS.TRAIL").find("\tSecond article\r\n"));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(Room()));
  }

 private:
  TempDir start_;
  bool earlier_;
  fs::path first_, second_;
  std::function<void()> betweenCallers_;
};

// Two bind mounts of a node's start directory, which the node's runs go
// through in turn; each goes before the directories it stands on.
class TwoMounts {
 public:
  TwoMounts(Node& node, bool made) {
    if (!made) return;
    for (const TempDir* mount : {&first_, &second_}) {
      if (::mount(node.start().c_str(), mount->path().c_str(), nullptr, MS_BIND, nullptr) != 0) {
        throw std::runtime_error("the bind mount failed");
      }
    }
    mounted_ = true;
    // The second machine does not see the first one's path.
    node.RunThrough(first_.path(), second_.path(),
                    [this] { (void)::umount2(first_.path().c_str(), MNT_DETACH); });
  }
  ~TwoMounts() {
    if (!mounted_) return;
    (void)::umount2(first_.path().c_str(), MNT_DETACH);
    (void)::umount2(second_.path().c_str(), MNT_DETACH);
  }
  TwoMounts(const TwoMounts&) = delete;
  TwoMounts& operator=(const TwoMounts&) = delete;

 private:
  TempDir first_, second_;
  bool mounted_ = false;
};

// The file calls of a whole run of the faulty corvanto-post, one a line.
std::vector<std::string> FileCallsOfPost() {
  Node node;
  const fs::path calls = node.start() / ".." / (node.start().filename().string() + ".calls");
  const int status = node.FirstCaller(
      kFaultyPost, {},
      {{"CORVANTO_FAULTY_POST", "0 Kill"}, {"CORVANTO_FAULTY_POST_CALLS", calls.string()}});
  EXPECT_EQ(0, status);
  const std::string bytes = ReadBytes(calls);
  fs::remove(calls);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::size_t FirstCallNaming(const std::vector<std::string>& calls, const std::string& part) {
  for (std::size_t index = 0; index < calls.size(); ++index) {
    if (calls[index].find(part) != std::string::npos) return index + 1;  // 1-based
  }
  return 0;
}

// corvanto-post killed at each of its file calls after the caller's /S,
// then the next caller (through another mount of the board with
// `twoMounts`).
void WalkPostKills(bool twoMounts) {
  const std::vector<std::string> calls = FileCallsOfPost();
  // The article is the caller's from the call that gives its entry its
  // WAITING.INF; before that, nothing of it may be left.
  const std::size_t firstAfterSave = FirstCallNaming(calls, "NEWS.WAIT");
  const std::size_t saved = FirstCallNaming(calls, "Rename ");
  ASSERT_GT(firstAfterSave, 0u);
  ASSERT_GT(saved, firstAfterSave);
  for (std::size_t call = firstAfterSave; call <= calls.size(); ++call) {
    SCOPED_TRACE("corvanto-post killed at " + calls[call - 1] + ", call " + std::to_string(call));
    Node node;
    const TwoMounts mounts(node, twoMounts);
    const std::string today = Today();
    const int killed = node.FirstCaller(kFaultyPost, {},
                                        {{"CORVANTO_FAULTY_POST", std::to_string(call) + " Kill"}});
    // Letting go of a lock is never made to fail: such a run ends well.
    EXPECT_EQ(calls[call - 1] == "Unlock" ? 0 : kKilledStatus, killed);
    ASSERT_EQ(0, node.SecondCaller());
    if (Today() != today) GTEST_SKIP() << "the runs crossed midnight";
    node.ExpectBothOnce(call > saved ? 1 : 0, today);
  }
}

TEST(PostStop, KilledAtAnyFileCallAfterTheSaveTheArticleIsPostedOnce) { WalkPostKills(false); }

TEST(PostStop, AFaultAtAnyFileCallAfterSlashSIsToldAndNothingIsPostedTwice) {
  const std::vector<std::string> calls = FileCallsOfPost();
  const std::size_t firstAfterSave = FirstCallNaming(calls, "NEWS.WAIT");
  ASSERT_GT(firstAfterSave, 0u);
  for (std::size_t call = firstAfterSave; call <= calls.size(); ++call) {
    SCOPED_TRACE("DiskFull at " + calls[call - 1] + ", call " + std::to_string(call));
    Node node;
    const std::string today = Today();
    std::string screen;
    (void)node.FirstCaller(kFaultyPost, {},
                           {{"CORVANTO_FAULTY_POST", std::to_string(call) + " DiskFull"}}, &screen);
    // Told that nothing was posted, it never is; otherwise it stands once.
    const bool refused =
        screen.find("The article could not be saved: nothing was posted.") != std::string::npos;
    if (refused) {
      EXPECT_EQ(std::string::npos, screen.find("Posting the article"));
    }
    ASSERT_EQ(0, node.SecondCaller());
    if (Today() != today) GTEST_SKIP() << "the runs crossed midnight";
    node.ExpectBothOnce(refused ? 0 : 1, today);
  }
}

// The door killed at each of its file calls in turn, then the next caller
// (through another mount of the board with `twoMounts`).
void WalkDoorKills(bool earlier, bool twoMounts = false) {
  std::size_t doorCalls = 0;
  {
    Node node(earlier);
    // The door's own output is kept for the sysop's log.
    std::string screen;
    std::string log;
    ASSERT_EQ(0, node.FirstCaller(kPost, {"--door", kFaultyDoor},
                                  {{"CORVANTO_FAULTY_DOOR", "0 Kill"}}, &screen, &log));
    EXPECT_EQ(0u, FileCallsOf(screen));
    doorCalls = FileCallsOf(log);
  }
  ASSERT_GT(doorCalls, 10u);
  for (std::size_t call = 1; call <= doorCalls; ++call) {
    SCOPED_TRACE("the door killed at its call " + std::to_string(call));
    Node node(earlier);
    const TwoMounts mounts(node, twoMounts);
    const std::string today = Today();
    std::string screen;
    const int status =
        node.FirstCaller(kPost, {"--door", kFaultyDoor},
                         {{"CORVANTO_FAULTY_DOOR", std::to_string(call) + " Kill"}}, &screen);
    // A door whose last calls let its lock go is not killed there.
    if (status != 0) {
      EXPECT_EQ(kKilledStatus, status);
      EXPECT_NE(std::string::npos, screen.find("The article is saved and will be posted later."));
    }
    ASSERT_EQ(0, node.SecondCaller());
    if (Today() != today) GTEST_SKIP() << "the runs crossed midnight";
    // A kill between the renames is put back; one after them is told by the
    // commit's marker: once either way.
    node.ExpectBothOnce(1, today);
  }
}

TEST(PostStop, TheDoorKilledAtAnyFileCallLeavesTheArticleToTheNextRun) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "a board with an earlier article" : "a new board");
    WalkDoorKills(earlier);
  }
}

// Two bind mounts of one directory stand for two machines that reach one
// board by two paths: a whole post killed at any point through one, and the
// next caller through the other, give every article once. The test runs
// again in a mount namespace of its own, as root only.
TEST(PostStop, ThroughTwoMountsOfOneBoardEveryArticleStandsOnce) {
  const char* inside = std::getenv("CORVANTO_IN_MOUNT_NAMESPACE");
  if (!inside) {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: no bind mounts, the two mounts are not tried";
    ::setenv("CORVANTO_IN_MOUNT_NAMESPACE", "1", 1);
    const ProgramResult run =
        RunProgram("/proc/self/exe", fs::current_path(),
                   {"--gtest_filter=PostStop.ThroughTwoMountsOfOneBoardEveryArticleStandsOnce"});
    ::unsetenv("CORVANTO_IN_MOUNT_NAMESPACE");
    if (run.standardOutput.find("[  SKIPPED ]") != std::string::npos) {
      GTEST_SKIP() << "no mount namespace here: the two mounts are not tried";
    }
    EXPECT_EQ(0, run.exitStatus) << run.standardOutput;
    return;
  }
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no mount namespace here: the two mounts are not tried";
  }
  {
    SCOPED_TRACE("corvanto-post killed");
    WalkPostKills(true);
  }
  SCOPED_TRACE("the door killed");
  WalkDoorKills(true, true);
}

// How the host stops the first caller's run.
enum class HostStop { Term, HangUp, TermToGroup };

TEST(PostStop, StoppedByTheHostAfterSlashSTheArticleIsPostedOnce) {
  const unsigned seed = std::random_device{}();
  std::printf("host stop rounds, seed %u\n", seed);
  std::mt19937 random(seed);
  struct Case {
    HostStop stop;
    bool otherNodeHoldsLock;
  };
  const Case cases[] = {
      {HostStop::Term, false}, {HostStop::HangUp, false}, {HostStop::TermToGroup, false},
      {HostStop::Term, true},  {HostStop::HangUp, true},  {HostStop::TermToGroup, true},
  };
  for (const Case& c : cases) {
    const int delay = std::uniform_int_distribution<int>(0, 300)(random);
    SCOPED_TRACE(std::string(c.stop == HostStop::Term     ? "SIGTERM"
                             : c.stop == HostStop::HangUp ? "SIGHUP"
                                                          : "SIGTERM to the process group") +
                 (c.otherNodeHoldsLock ? ", another node holds NEWS.LCK" : "") + ", after " +
                 std::to_string(delay) + " ms");
    Node node;
    const std::string today = Today();
    FileHandle lock;
    if (c.otherNodeHoldsLock) {
      ASSERT_EQ(FileFault::None,
                SystemFileServices().Lock((node.start() / "TXT" / "NEWS.LCK").string(), 0, lock));
    }
    const auto caller = node.StartFirstCaller(kPost, {}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    caller->SendSignal(c.stop == HostStop::HangUp ? SIGHUP : SIGTERM,
                       c.stop == HostStop::TermToGroup);
    if (c.otherNodeHoldsLock) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      (void)SystemFileServices().Unlock(lock);
    }
    const int status = caller->ExitWithin(60);
    EXPECT_NE(-1, status) << caller->output();
    ASSERT_EQ(0, node.SecondCaller());
    if (Today() != today) GTEST_SKIP() << "the runs crossed midnight";
    node.ExpectBothOnce(1, today);
  }
}

TEST(PostStop, StoppedBeforeSlashSNothingIsSavedOrLeft) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    Node node;
    WriteBytes(node.start() / "DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
    CallerOnTerminal caller(kPost, {"5", "/TXTFILES(TXT)"}, node.start());
    ASSERT_TRUE(caller.WaitForText("Subject: ", 10));
    caller.Type("First article\rHalf a li");
    ASSERT_TRUE(caller.WaitForText("Half a li", 10));
    caller.SendSignal(signal, false);
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    EXPECT_NE(std::string::npos, caller.output().find("Stopped by the host: nothing was posted."));
    EXPECT_EQ((std::vector<std::string>{"DOOR32.SYS", "TXT"}), TempDirListing(node.start()));
    EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}),
              TempDirListing(node.start() / "TXT"));
  }
}

// The host's stop ends the board's menu too: the caller is not shown the
// menu again, wherever the stop came.
TEST(PostStop, StoppedByTheHostTheMenuIsNotShownAgain) {
  struct Case {
    const char* name;
    std::string keys;       // after the name
    const char* waitedFor;  // on the screen before the stop
    const char* told;
  };
  const Case cases[] = {
      {"while the caller types", "pFirst article\rHalf a li", "Half a li",
       "Stopped by the host: nothing was posted."},
      {"at the menu", "", "Your choice: ", "Stopped by the host."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    CallerOnTerminal caller(
        kPost, {"--ask-name", "--menu", "--charset", "cp437", "5", "/TXTFILES(TXT)"}, node.start());
    ASSERT_TRUE(caller.WaitForText("Your name: ", 10)) << caller.output();
    caller.Type("Ann Lee\r");
    ASSERT_TRUE(caller.WaitForText("Your choice: ", 10)) << caller.output();
    caller.Type(c.keys);
    ASSERT_TRUE(caller.WaitForText(c.waitedFor, 10)) << caller.output();
    caller.SendSignal(SIGTERM, false);
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    const std::string& output = caller.output();
    const std::size_t told = output.find(c.told);
    ASSERT_NE(std::string::npos, told) << output;
    EXPECT_EQ(std::string::npos, output.find("Your choice: ", told)) << output;
    EXPECT_NE(std::string::npos, output.find("Goodbye.", told)) << output;
  }
}

TEST(PostStop, AnAnswerFileThatAppearsWhileTheCallerTypesStaysAsItWas) {
  Node node;
  WriteBytes(node.start() / "DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
  CallerOnTerminal caller(kPost, {"5", "/TXTFILES(TXT)"}, node.start());
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10));
  caller.Type("First article\rFrom Ann.\r");
  ASSERT_TRUE(caller.WaitForText(" 2: ", 10));
  const std::string hosts = "The host's own answer\r\nwritten meanwhile\r\n";
  WriteBytes(node.start() / "CORVANTO.ASW", hosts);
  caller.Type("/S\r");
  ASSERT_EQ(0, caller.ExitWithin(30)) << caller.output();
  EXPECT_EQ(hosts, ReadBytes(node.start() / "CORVANTO.ASW"));
  EXPECT_EQ(1u, CountOf(node.Bulletin("NEWS.ASC"), "First article"));
  EXPECT_EQ(0u, CountOf(node.Bulletin("NEWS.ASC"), "The host's own answer"));
}

}  // namespace
}  // namespace corvanto
