// Many callers sending their articles through corvanto-post at the same
// moment, on one board, some of their runs killed at random: every article
// stands once, every caller is told the truth about their own article with
// the exit status that goes with it, and nobody waits for everyone.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;

std::string Subject(int caller) {
  char text[32];
  std::snprintf(text, sizeof text, "News from caller %03d", caller);
  return text;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// What became of one caller's run.
struct CallerEnd {
  bool killed = false;
  bool toldPosted = false;
  bool toldLater = false;
  bool stuck = false;  // still running at the test's deadline, then killed
  int status = -1;
  double waitSeconds = -1;  // from the caller's /S to what they were told
  std::string screen;
  std::string log;
};

// Every wait of a caller ends by one deadline shared by all of them, so
// that a run that never ends fails the test with its screen and log well
// before the test's own time limit, on however slow a machine.
constexpr double kPromptSeconds = 60;
constexpr double kCallSeconds = 150;  // from the start to every caller's end
constexpr double kSysopSeconds = 30;  // the sysop's post of what was left

Clock::time_point After(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double SecondsUntil(Clock::time_point deadline) {
  return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

// Types the article, kills the run where the caller is chosen for it, and
// reads what the caller is told by the deadline.
void SendAndRead(CallerOnTerminal& line, int caller, int killAfterMs, bool killGroup,
                 Clock::time_point deadline, CallerEnd& end) {
  line.Type(Subject(caller) + "\rA line of news.\r/S\r");
  const Clock::time_point sent = Clock::now();
  if (killAfterMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    line.SendSignal(SIGKILL, killGroup);
    end.killed = true;
  }
  if (line.WaitForText("article is ", SecondsUntil(deadline))) {
    end.waitSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
  }
  end.status = line.ExitWithin(SecondsUntil(deadline));
  if (end.status < 0) {
    end.stuck = true;
    line.SendSignal(SIGKILL, true);  // with the door it started
    (void)line.ExitWithin(10);
  }
}

// One caller in a node directory of their own: waits for the prompt, then
// for everyone to be there, types the article with its /S at the same
// moment as the others, and reads what they are told. A caller chosen for
// a kill has its run (and, half of the time, its door too) killed at a
// random moment after the /S. Whatever fails, the caller still arrives at
// the barrier, so that no other caller waits there for good.
void Call(const fs::path& board, int caller, int killAfterMs, bool killGroup, std::barrier<>& ready,
          Clock::time_point deadline, CallerEnd& end) {
  std::unique_ptr<CallerOnTerminal> line;
  bool prompted = false;
  try {
    const fs::path node = board / ("node" + std::to_string(caller));
    fs::create_directories(node);
    WriteBytes(node / "DOOR32.SYS", Door32Sys("Caller Number" + std::to_string(caller), "C"));
    line = std::make_unique<CallerOnTerminal>(
        kPost,
        std::vector<std::string>{"--dropfile", (node / "DOOR32.SYS").string(), "--charset", "cp437",
                                 "999", "/TXTFILES(TXT)"},
        board);
    prompted = line->WaitForText("Subject: ", std::min(kPromptSeconds, SecondsUntil(deadline)));
  } catch (const std::exception& error) {
    end.screen = std::string("the caller could not start: ") + error.what() + "\n";
  }
  ready.arrive_and_wait();
  if (!line) return;
  if (prompted) {
    try {
      SendAndRead(*line, caller, killAfterMs, killGroup, deadline, end);
    } catch (const std::exception& error) {
      end.screen = std::string("the caller could not type: ") + error.what() + "\n";
    }
  } else {
    end.stuck = true;
  }
  end.screen += line->output();
  end.log = line->errorOutput();
  end.toldPosted = end.screen.find("Done. The article is posted") != std::string::npos;
  end.toldLater =
      end.screen.find("The article is saved and will be posted later.") != std::string::npos;
}

// The callers whose runs did not end by the deadline, the first few each
// with its screen and the end of its log; empty when every run ended.
std::string StuckCallers(const std::vector<CallerEnd>& ends) {
  std::string words;
  int shown = 0, count = 0;
  for (std::size_t caller = 0; caller < ends.size(); ++caller) {
    const CallerEnd& end = ends[caller];
    if (!end.stuck) continue;
    words += (count++ ? ", " : "callers not ended by the deadline: ") + std::to_string(caller);
  }
  for (std::size_t caller = 0; caller < ends.size() && shown < 3; ++caller) {
    const CallerEnd& end = ends[caller];
    if (!end.stuck) continue;
    ++shown;
    const std::string tail =
        end.log.size() > 1500 ? end.log.substr(end.log.size() - 1500) : end.log;
    words += "\n\ncaller " + std::to_string(caller) + " (" +
             (end.killed ? "its run was killed" : "no kill was sent") + "); its screen:\n" +
             end.screen + "\nthe end of its log:\n" + tail;
  }
  return words;
}

// The sysop's `waiting post`, given `seconds` to end.
ProgramResult SysopPosts(const fs::path& board, double seconds) {
  RunningProgram admin = StartProgram(kAdmin, board, {"--textfiles", "TXT", "waiting", "post"});
  const Clock::time_point deadline = After(seconds);
  while (admin.StatusIfEnded() < 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (admin.StatusIfEnded() < 0) {
    admin.Kill();
    ProgramResult killed = admin.Finish();
    killed.standardOutput += "\n(corvanto-admin waiting post had not ended after " +
                             std::to_string(static_cast<int>(seconds)) + " s: killed)";
    return killed;
  }
  return admin.Finish();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// `callers` at once, `kills` of them killed; then the sysop posts what was
// left waiting, and every article stands once.
void CallAtOnce(int callers, int kills, unsigned seed) {
  TempDir board;
  fs::create_directories(board.path() / "TXT");
  std::mt19937 random(seed);
  std::vector<int> killAfter(static_cast<std::size_t>(callers), -1);
  std::vector<bool> killGroup(static_cast<std::size_t>(callers), false);
  for (int kill = 0; kill < kills; ++kill) {
    const auto at =
        static_cast<std::size_t>(std::uniform_int_distribution<int>(0, callers - 1)(random));
    killAfter[at] = std::uniform_int_distribution<int>(0, 1500)(random);
    killGroup[at] = std::uniform_int_distribution<int>(0, 1)(random) == 1;
  }
  std::vector<CallerEnd> ends(static_cast<std::size_t>(callers));
  std::barrier ready(callers);
  const Clock::time_point deadline = After(kCallSeconds);
  std::vector<std::thread> threads;
  for (int caller = 0; caller < callers; ++caller) {
    const auto at = static_cast<std::size_t>(caller);
    threads.emplace_back(Call, board.path(), caller, killAfter[at], killGroup[at], std::ref(ready),
                         deadline, std::ref(ends[at]));
  }
  for (std::thread& thread : threads) thread.join();
  const std::string stuck = StuckCallers(ends);
  ASSERT_TRUE(stuck.empty()) << "within " << kCallSeconds << " s of the start: " << stuck;

  // What each living caller was told stands as told, before anything else
  // runs: posted means in both bulletins, later means in neither.
  const std::string ansi = ReadBytes(board.path() / "TXT" / "NEWS.ANS");
  const std::string ascii = ReadBytes(board.path() / "TXT" / "NEWS.ASC");
  std::vector<double> waits;
  int toldLater = 0, killed = 0;
  for (int caller = 0; caller < callers; ++caller) {
    const CallerEnd& end = ends[static_cast<std::size_t>(caller)];
    SCOPED_TRACE("caller " + std::to_string(caller));
    if (end.killed) {
      ++killed;
      continue;
    }
    ASSERT_TRUE(end.toldPosted != end.toldLater) << end.screen << end.log;
    EXPECT_EQ(end.toldPosted ? 0 : 1, end.status) << end.screen << end.log;
    toldLater += end.toldLater ? 1 : 0;
    if (end.toldPosted) waits.push_back(end.waitSeconds);
    // Nothing failed here: no caller is told later.
    EXPECT_TRUE(end.toldPosted) << end.log;
  }
  // The sysop posts whatever the killed runs left waiting.
  const ProgramResult rest = SysopPosts(board.path(), kSysopSeconds);
  EXPECT_EQ(0, rest.exitStatus) << rest.standardOutput;
  const std::string ansiAfter = ReadBytes(board.path() / "TXT" / "NEWS.ANS");
  const std::string asciiAfter = ReadBytes(board.path() / "TXT" / "NEWS.ASC");
  int standing = 0;
  for (int caller = 0; caller < callers; ++caller) {
    const CallerEnd& end = ends[static_cast<std::size_t>(caller)];
    SCOPED_TRACE("caller " + std::to_string(caller));
    const std::string subject = Subject(caller);
    if (end.toldPosted) {
      EXPECT_EQ(1u, CountOf(ansi, subject));
      EXPECT_EQ(1u, CountOf(ascii, subject));
    }
    // Once in each bulletin, or (a run killed before its save was whole)
    // in neither.
    const std::size_t count = CountOf(asciiAfter, subject);
    EXPECT_EQ(count, CountOf(ansiAfter, subject));
    EXPECT_LE(count, 1u);
    if (!end.killed) {
      EXPECT_EQ(1u, count);
    }
    standing += static_cast<int>(count);
  }
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(board.path() / "TXT" / "NEWS.WAIT"));
  const double slowest = waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
  const double quickest = waits.empty() ? 0 : *std::min_element(waits.begin(), waits.end());
  std::printf(
      "%d callers at once, %d killed (seed %u): %d articles stand, %d told later; wait from /S "
      "to Done.: quickest %.2f s, median %.2f s, slowest %.2f s (%.0f %%)\n",
      callers, killed, seed, standing, toldLater, quickest, Median(waits), slowest,
      slowest > 0 ? 100 * Median(waits) / slowest : 0.0);
}

// The sizes to run: $CORVANTO_MANY_CALLERS ("20,50,100") where set, else
// `fallback`.
std::vector<int> Sizes(const std::vector<int>& fallback) {
  const char* set = std::getenv("CORVANTO_MANY_CALLERS");
  if (!set) return fallback;
  std::vector<int> sizes;
  for (const char* at = set; *at;) {
    char* end = nullptr;
    const long size = std::strtol(at, &end, 10);
    if (end == at) break;
    sizes.push_back(static_cast<int>(size));
    at = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

TEST(ManyCallers, AHundredAtOnceAreEachPostedOnceAndToldSo) {
  for (const int callers : Sizes({100})) {
    SCOPED_TRACE(std::to_string(callers) + " callers");
    CallAtOnce(callers, 0, std::random_device{}());
  }
}

TEST(ManyCallers, KilledAtRandomTheRestAreToldTheTruthAndEveryArticleStandsOnce) {
  for (const int callers : Sizes({20})) {
    SCOPED_TRACE(std::to_string(callers) + " callers");
    CallAtOnce(callers, std::max(2, callers / 5), std::random_device{}());
  }
}

}  // namespace
}  // namespace corvanto
