// Callers who come while other nodes post: the check that corvanto-post
// makes before the first prompt meets the doors' commits on the same
// bulletins and must never turn a caller away for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
constexpr int kDoorNodes = 4;
constexpr int kCallersAtOnce = 10;
constexpr int kRounds = 4;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PostStart, NoCallerIsTurnedAwayWhileDoorsCommit) {
  TempDir board;
  const fs::path textfiles = board.path() / "TXT";
  fs::create_directories(textfiles);
  WriteBytes(textfiles / "NEWS.ANS", "earlier ANSI news\r\n");
  WriteBytes(textfiles / "NEWS.ASC", "earlier news\r\n");
  const std::string door = (fs::path(kPost).parent_path() / "corvanto").string();
  const std::string tail = "/TXTFILES(" + textfiles.string() + "/)";

  // Doors run directly by the host in node directories of their own, each
  // committing an article after another, so that every commit clears what
  // it takes for a killed run's leftovers while the callers come.
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::vector<std::thread> doors;
  for (int node = 0; node < kDoorNodes; ++node) {
    const fs::path directory = board.path() / ("node" + std::to_string(node));
    fs::create_directories(directory);
    doors.emplace_back([&, directory, node] {
      for (int article = 0; !stop; ++article) {
        WriteBytes(directory / "CORVANTO.ASW", CrLfLines({"Node " + std::to_string(node) +
                                                              " article " + std::to_string(article),
                                                          "A line of news."}));
        if (RunProgram(door, directory, {"5", tail}).exitStatus == 0) ++commits;
      }
    });
  }

  int refused = 0, prompted = 0;
  std::string refusals;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<CallerOnTerminal>> callers;
    for (int caller = 0; caller < kCallersAtOnce; ++caller) {
      // This terminal answers no probe of the character set: cp437,
      // named, is what the probe would settle on, without its wait.
      callers.push_back(std::make_unique<CallerOnTerminal>(
          kPost,
          std::vector<std::string>{"--charset", "cp437", "--ask-name", "--textfiles",
                                   textfiles.string()},
          board.path()));
    }
    for (const std::unique_ptr<CallerOnTerminal>& caller : callers) {
      // The name is asked for only once the check has let the caller in.
      if (caller->WaitForText("Your name: ", 30)) {
        ++prompted;
      } else if (Holds(caller->output(), "not available")) {
        ++refused;
        refusals += caller->errorOutput();
      }
      caller->HangUp();
      (void)caller->ExitWithin(30);
    }
  }
  stop = true;
  for (std::thread& thread : doors) thread.join();

  EXPECT_EQ(0, refused) << refusals;
  EXPECT_EQ(kRounds * kCallersAtOnce, prompted);
  EXPECT_GT(commits.load(), 0);
  // Nothing of the checks or the commits is left beside the bulletins.
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}),
            TempDirListing(textfiles));
}

// What a check killed while it probed left beside a bulletin goes with a
// later caller's check: a probe older than a minute whose lock is free,
// and the bulletin's second name beside it. A young probe, or one whose
// lock a live check holds, stays.
TEST(PostStart, AKilledChecksProbeGoesAndALiveOneStays) {
  TempDir board;
  const fs::path textfiles = board.path() / "TXT";
  fs::create_directories(textfiles);
  WriteBytes(textfiles / "NEWS.ANS", "earlier ANSI news\r\n");
  WriteBytes(textfiles / "NEWS.ASC", "earlier news\r\n");
  const std::string killed = "NEWS.ANS.0123456789ABCDEF";
  const std::string held = "NEWS.ANS.1123456789ABCDEF";
  const std::string young = "NEWS.ASC.2123456789ABCDEF";
  WriteBytes(textfiles / (killed + ".PRB"), "probe\r\n");
  WriteBytes(textfiles / (killed + ".PRA"), "earlier ANSI news\r\n");
  WriteBytes(textfiles / (held + ".PRB"), "probe\r\n");
  WriteBytes(textfiles / (young + ".PRB"), "probe\r\n");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const std::string& name : {killed + ".PRB", killed + ".PRA", held + ".PRB"}) {
    fs::last_write_time(textfiles / name, old);
  }
  // A live check's lock on its probe: an open file's lock of its own.
  const int live = ::open((textfiles / (held + ".PRB")).c_str(), O_RDWR);
  ASSERT_GE(live, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(0, ::fcntl(live, F_OFD_SETLK, &whole));

  CallerOnTerminal caller(kPost, {"--ask-name", "--textfiles", textfiles.string()}, board.path());
  EXPECT_TRUE(caller.WaitForText("Your name: ", 30)) << caller.output() << caller.errorOutput();
  caller.HangUp();
  (void)caller.ExitWithin(30);
  ::close(live);
  EXPECT_EQ(
      (std::vector<std::string>{"NEWS.ANS", held + ".PRB", "NEWS.ASC", young + ".PRB", "NEWS.LCK"}),
      TempDirListing(textfiles));
}

}  // namespace
}  // namespace corvanto
