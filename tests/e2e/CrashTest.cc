#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Names = std::vector<std::string>;

constexpr int kDefaultKills = 200;
constexpr int kEarlierArticles = 2500;  // 1.2 to 1.6 MB in each bulletin
constexpr int kCalibrationRuns = 3;
// Far more than the bulletins ever hold, so every run carries all of the old
// news and the new content follows from the old.
const std::vector<std::string> kTail = {"99999"};

struct Bulletins {
  std::string ansi;
  std::string ascii;
};

Bulletins ReadBulletins(const TempDir& node) {
  return {node.Read("NEWS.ANS"), node.Read("NEWS.ASC")};
}

// Starts the door in `directory` without waiting for it, with standard input
// and output on the null device.
RunningProgram StartDoor(const fs::path& directory, const std::vector<std::string>& arguments) {
  return StartProgram(CORVANTO_BINARY, directory, arguments, StandardInput::NullDevice,
                      StandardOutput::NullDevice);
}

// Where line 3, the first article, begins.
std::size_t FirstArticleAt(const std::string& bulletin) {
  const std::size_t first = bulletin.find("\r\n");
  if (first == std::string::npos) return bulletin.size();
  const std::size_t second = bulletin.find("\r\n", first + 2);
  return second == std::string::npos ? bulletin.size() : second + 2;
}

// Where the last line, the closing prompt, begins.
std::size_t ClosingPromptAt(const std::string& bulletin) {
  return bulletin.rfind("\r\n", bulletin.size() - 3) + 2;
}

// A door-made bulletin of one article made into one of many: its header, that
// article's block `copies` times, and its closing prompt.
std::string Repeated(const std::string& bulletin, int copies) {
  const std::size_t block = FirstArticleAt(bulletin);
  const std::size_t prompt = ClosingPromptAt(bulletin);
  std::string bytes = bulletin.substr(0, block);
  const std::string article = bulletin.substr(block, prompt - block);
  bytes.reserve(bytes.size() + article.size() * static_cast<std::size_t>(copies));
  for (int copy = 0; copy < copies; ++copy) bytes += article;
  return bytes + bulletin.substr(prompt);
}

// The box that a run adds to `old` to make `now`: "" when `now` is not old's
// header, a box, and old's lines from line 3 on.
std::string AddedBox(const std::string& now, const std::string& old) {
  const std::size_t block = FirstArticleAt(old);
  if (now.size() <= old.size()) return "";
  const std::size_t added = now.size() - old.size();
  if (now.compare(0, block, old, 0, block) != 0) return "";
  if (now.compare(block + added, std::string::npos, old, block, std::string::npos) != 0) {
    return "";
  }
  return now.substr(block, added);
}

// Subjects of one length (numbers up to 9999), so that every new box has the
// same shape; the full runs before the kills take "Crash C001" and so on.
std::string SubjectOf(const char* form, int number) {
  char text[32];
  std::snprintf(text, sizeof text, form, number);
  return text;
}

std::string AnswerOf(const std::string& subject) {
  return subject + "\r\nA body line of " + subject + "\r\n";
}

// A bulletin's new box as the door draws it for any subject of the same length
// and any date: the box of a run made once, with both put in as place holders.
struct BoxPattern {
  std::string pattern;

  bool Matches(const std::string& box, const std::string& subject,
               const std::vector<std::string>& dates) const {
    const std::string withSubject = ReplaceAll(pattern, "@SUBJECT@", subject);
    for (const std::string& date : dates) {
      if (box == ReplaceAll(withSubject, "@DATE@", date)) return true;
    }
    return false;
  }
};

enum class Content { Old, New, Torn };

Content ContentOf(const std::string& now, const std::string& old, const BoxPattern& box,
                  const std::string& subject, const std::vector<std::string>& dates) {
  if (now == old) return Content::Old;
  return box.Matches(AddedBox(now, old), subject, dates) ? Content::New : Content::Torn;
}

const char* NameOf(Content content) {
  return content == Content::Old ? "old" : content == Content::New ? "new" : "torn";
}

void PrintTo(Content content, std::ostream* out) { *out << NameOf(content); }

// The temporary files that a killed run may leave and the next full run removes.
bool IsLeftover(const std::string& name) {
  static const std::regex leftover("NEWS\\.(ANS|ASC)\\.[0-9A-F]{16}\\.(TMP|OLD)");
  return std::regex_match(name, leftover);
}

// The marker of a commit under way, which the next commit settles.
bool IsMarker(const std::string& name) {
  static const std::regex marker("NEWS\\.[0-9A-F]{16}(\\.[0-9A-F]+-[0-9A-F]+){2}\\.CMT");
  return std::regex_match(name, marker);
}

// A number from the environment, for repeating a run or making it longer.
unsigned long Setting(const char* name, unsigned long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

// What the kills found, for the figures printed at the end.
struct Tally {
  int afterEnd = 0;  // the run had ended on its own
  int bothOld = 0;
  int ansiOnlyNew = 0;  // between the two renames
  int bothNewAnswerKept = 0;
  int bothNewAnswerGone = 0;
  int temporaryLeft = 0;
  int asideLeft = 0;
  int markerLeft = 0;
  int markerOfUsedUp = 0;  // killed between the answer's deletion and the marker's
};

// Runs killed at random moments leave each bulletin byte for byte old or
// new, never cut; the article stays until both bulletins hold it; and the
// next run cleans up after them and succeeds.
TEST(Crash, KilledRunsNeverTearABulletinOrLoseTheArticle) {
  const auto testBegan = Clock::now();
  const auto seed =
      static_cast<std::uint32_t>(Setting("CORVANTO_CRASH_SEED", std::random_device{}()));
  const int kills = static_cast<int>(Setting("CORVANTO_CRASH_KILLS", kDefaultKills));
  ASSERT_LE(kills, 9999);
  std::cout << "crash seed " << seed << " (set CORVANTO_CRASH_SEED to repeat it)\n";
  std::mt19937 random(seed);

  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  node.Write("CORVANTO.ASW", "Earlier news\r\nAn earlier body line\r\n");
  ASSERT_EQ(0, RunDoorIn(node, kTail).exitStatus);
  Bulletins old = ReadBulletins(node);
  old = {Repeated(old.ansi, kEarlierArticles), Repeated(old.ascii, kEarlierArticles)};
  node.Write("NEWS.ANS", old.ansi);
  node.Write("NEWS.ASC", old.ascii);

  // Full runs first: how long one takes, and the boxes that they add.
  BoxPattern ansiBox, asciiBox;
  std::vector<double> runSeconds;
  for (int run = 1; run <= kCalibrationRuns; ++run) {
    const std::string subject = SubjectOf("Crash C%03d", run);
    node.Write("CORVANTO.ASW", AnswerOf(subject));
    const std::string today = TodayText();
    const auto began = Clock::now();
    ASSERT_EQ(0, StartDoor(node.path(), kTail).Finish().exitStatus);
    runSeconds.push_back(std::chrono::duration<double>(Clock::now() - began).count());
    if (TodayText() != today) GTEST_SKIP() << "the run crossed midnight";
    const Bulletins now = ReadBulletins(node);
    if (run == 1) {
      for (auto [box, added] : {std::pair{&ansiBox, AddedBox(now.ansi, old.ansi)},
                                std::pair{&asciiBox, AddedBox(now.ascii, old.ascii)}}) {
        ASSERT_NE(std::string::npos, added.find(subject));
        ASSERT_NE(std::string::npos, added.find(today));
        box->pattern = ReplaceAll(ReplaceAll(added, subject, "@SUBJECT@"), today, "@DATE@");
      }
    }
    EXPECT_EQ(Content::New, ContentOf(now.ansi, old.ansi, ansiBox, subject, {today}));
    EXPECT_EQ(Content::New, ContentOf(now.ascii, old.ascii, asciiBox, subject, {today}));
    old = now;
  }
  // The fastest run, so that nearly every kill lands while a run is at work.
  const double runTime = *std::min_element(runSeconds.begin(), runSeconds.end());
  std::cout << "a full run over " << old.ansi.size() << " + " << old.ascii.size()
            << " bytes of bulletins takes " << runTime * 1000 << " ms\n";
  std::uniform_int_distribution<long> delays(0, static_cast<long>(runTime * 1e6));

  Tally tally;
  int done = 0;
  int markersCleared = 0;
  for (int attempt = 1; attempt <= kills && !HasFailure(); ++attempt) {
    ++done;
    SCOPED_TRACE("kill " + std::to_string(attempt) + " of seed " + std::to_string(seed));
    const std::string subject = SubjectOf("Crash %04d", attempt);
    const std::string answer = AnswerOf(subject);
    node.Write("CORVANTO.ASW", answer);
    const std::string dayBefore = TodayText();
    const long delay = delays(random);
    RunningProgram child = StartDoor(node.path(), kTail);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    child.Kill();
    const int status = child.Finish().exitStatus;
    const bool killed = status == kKilledStatus;
    if (!killed) {
      EXPECT_EQ(0, status) << "a run that ended before the kill";
    }
    const std::vector<std::string> dates{dayBefore, TodayText()};

    const Bulletins now = ReadBulletins(node);
    const Content ansi = ContentOf(now.ansi, old.ansi, ansiBox, subject, dates);
    const Content ascii = ContentOf(now.ascii, old.ascii, asciiBox, subject, dates);
    const bool answerKept = node.Has("CORVANTO.ASW");
    SCOPED_TRACE(std::string("after a kill ") + std::to_string(delay) + " us in: ANSI " +
                 NameOf(ansi) + ", ASCII " + NameOf(ascii) +
                 (answerKept ? ", answer kept" : ", answer gone"));
    EXPECT_NE(Content::Torn, ansi);
    EXPECT_NE(Content::Torn, ascii);
    // The ANSI bulletin is renamed first, and the answer goes only after both.
    EXPECT_FALSE(ansi == Content::Old && ascii == Content::New);
    const bool bothNew = ansi == Content::New && ascii == Content::New;
    if (!bothNew) {
      EXPECT_TRUE(answerKept);
    }
    if (answerKept) {
      EXPECT_EQ(answer, node.Read("CORVANTO.ASW"));
    }
    if (!killed) {
      EXPECT_TRUE(bothNew && !answerKept);
    }
    for (const std::string& name : node.Listing()) {
      if (name == "CORVANTO.ASW" || name == "DORINFO1.DEF" || name == "NEWS.ANS" ||
          name == "NEWS.ASC" || name == "NEWS.LCK") {
        continue;
      }
      EXPECT_TRUE(IsLeftover(name) || IsMarker(name)) << name;
      tally.temporaryLeft += name.ends_with(".TMP");
      tally.asideLeft += name.ends_with(".OLD");
      tally.markerLeft += name.ends_with(".CMT");
      tally.markerOfUsedUp += !answerKept && IsMarker(name);
    }
    if (!answerKept && tally.markerOfUsedUp > markersCleared) {
      // The article is posted and used up: the marker alone is left, which
      // no run of the door meets again; the sysop clears it.
      markersCleared = tally.markerOfUsedUp;
      EXPECT_EQ(0, RunAdminIn(node.path(), {"clear-markers"}).exitStatus);
    }
    if (!killed) {
      ++tally.afterEnd;
    } else if (!bothNew) {
      ++(ansi == Content::New ? tally.ansiOnlyNew : tally.bothOld);
    } else {
      ++(answerKept ? tally.bothNewAnswerKept : tally.bothNewAnswerGone);
    }

    // The next run clears what the killed one left and posts a kept article
    // that the killed run did not post: every article stands exactly once.
    const ProgramResult next = RunDoorIn(node, kTail);
    EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
    const Bulletins after = ReadBulletins(node);
    const std::vector<std::string> nextDates{dayBefore, TodayText()};
    if (answerKept && !bothNew) {
      // A kill between the two renames is put back first, so the ANSI
      // bulletin too gets the waiting article once, on top of its old self.
      const std::string& ansiBefore =
          ansi == Content::New && ascii == Content::Old ? old.ansi : now.ansi;
      EXPECT_EQ(Content::New, ContentOf(after.ansi, ansiBefore, ansiBox, subject, nextDates));
      EXPECT_EQ(Content::New, ContentOf(after.ascii, now.ascii, asciiBox, subject, nextDates));
    } else {
      EXPECT_TRUE(after.ansi == now.ansi && after.ascii == now.ascii);
    }
    EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node.Listing());
    old = after;
  }

  const int midRun = done - tally.afterEnd;
  std::cout << done << " kills: " << midRun << " mid-run, " << tally.afterEnd
            << " after the run ended\n"
            << "  mid-run: " << tally.bothOld << " both old, " << tally.ansiOnlyNew
            << " between the renames, " << tally.bothNewAnswerKept << " both new with the answer, "
            << tally.bothNewAnswerGone << " both new without it\n"
            << "  left behind: " << tally.temporaryLeft << " temporary files, " << tally.asideLeft
            << " kept-aside bulletins, " << tally.markerLeft << " markers (" << tally.markerOfUsedUp
            << " of an answer used up)\n"
            << "  took " << std::chrono::duration<double>(Clock::now() - testBegan).count()
            << " s\n";
}

}  // namespace
}  // namespace corvanto
