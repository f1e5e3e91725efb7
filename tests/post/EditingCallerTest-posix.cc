// A caller who edits the article on a pseudo-terminal, with the built
// corvanto-post and door: what the caller reads and what the bulletin holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The rows of the ASCII bulletin's box that show `lines`, one after the
// other.
std::string BoxRows(const std::vector<std::string>& lines) {
  std::string rows;
  for (const std::string& line : lines) {
    rows += "     \xB3 " + line + std::string(66 - line.size(), ' ') + "\xB3\r\n";
  }
  return rows;
}

class EditingCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(start_.path() / "TXT");
    WriteBytes(start_.path() / "DOOR32.SYS", Door32Sys());
  }

  std::unique_ptr<CallerOnTerminal> Call(const std::string& idle) {
    auto caller = std::make_unique<CallerOnTerminal>(
        kPost,
        // The editing is the matter here: no wait for a cursor report.
        std::vector<std::string>{"--charset", "cp437", "--idle", idle, "5", "/TXTFILES(TXT)"},
        start_.path(), CallerOnTerminal::Environment{{"TMPDIR", temp_.path().string()}});
    if (!caller->WaitForText("Subject: ", 10)) ADD_FAILURE() << caller->output();
    return caller;
  }

  // Types `keys`, then waits until `shown` is on the screen.
  static void TypeAndSee(CallerOnTerminal& caller, const std::string& keys,
                         const std::string& shown) {
    caller.Type(keys);
    ASSERT_TRUE(caller.WaitForText(shown, 10)) << "waiting for " << shown << "\n"
                                               << caller.output();
  }

  fs::path Bulletin() const { return start_.path() / "TXT" / "NEWS.ASC"; }

 private:
  TempDir start_;
  TempDir temp_;
};

TEST_F(EditingCaller, FixesTypedLinesListsDeletesAndPosts) {
  const auto caller = Call("600");
  CallerOnTerminal& line = *caller;
  TypeAndSee(line, "Club news\r", "\r\n 1: ");
  // A subject followed at once by /S: the text is asked for.
  TypeAndSee(line, "/S\r", "An article needs at least one line of text.\r\n 1: ");
  TypeAndSee(line, "The meetnig is on Friday.\r", " 2: ");
  // A backspace at the start of line 3 goes back to the end of line 2.
  TypeAndSee(line, "Bring a friend along\r", " 3: ");
  TypeAndSee(line, "\b", "\r\x1B[K\x1B[A\r 2: Bring a friend along\x1B[K");
  TypeAndSee(line, ".\r", " 3: ");
  TypeAndSee(line, "Doors open at\t7.\r", " 4: ");
  // The typo two lines up, its last four words taken back one by one.
  TypeAndSee(line, "/E 1\r", "\r\n 1: The meetnig is on Friday.");
  TypeAndSee(line, "\x17\x17\x17\x17meeting is on Friday.\r", " 4: ");
  TypeAndSee(line, "This line goes away.\r", " 5: ");
  TypeAndSee(line,
             "Snacks are free free\x17"
             "for all.\r",
             " 6: ");
  TypeAndSee(line, "All wrong\x15Parking is behind the hall.\r", " 7: ");
  TypeAndSee(line, "/L\r",
             "Subject: Club news\r\n"
             " 1: The meeting is on Friday.\r\n"
             " 2: Bring a friend along.\r\n"
             " 3: Doors open at   7.\r\n"
             " 4: This line goes away.\r\n"
             " 5: Snacks are free for all.\r\n"
             " 6: Parking is behind the hall.\r\n\r\n 7: ");
  TypeAndSee(line, "/D 4\r", "Line 4 is deleted; the lines after it move up.\r\n 6: ");
  line.Type("/S\r");
  ASSERT_EQ(0, line.ExitWithin(30)) << line.output();

  EXPECT_TRUE(
      Holds(line.output(), "Done. The article is posted: the news bulletins show it now.\r\n"))
      << line.output();
  EXPECT_FALSE(Holds(line.output(), "Writing_Ansi"));
  const std::string bulletin = ReadBytes(Bulletin());
  // The body as edited, row for row, and nothing else before the poster.
  EXPECT_TRUE(Holds(
      bulletin, BoxRows({"The meeting is on Friday.", "Bring a friend along.", "Doors open at   7.",
                         "Snacks are free for all.", "Parking is behind the hall.", ""}) +
                    "     \xB3 Posted by John Smith on "))
      << bulletin;
  for (const char* gone : {"meetnig", "goes away", "wrong", "free free"}) {
    EXPECT_FALSE(Holds(bulletin, gone)) << gone;
  }
  // The door's status row went to the sysop's log.
  EXPECT_TRUE(Holds(line.errorOutput(), "Writing_Ansi Writing_AscII Done\n")) << line.errorOutput();
}

// The warning comes half the idle time before the end here (a minute
// before a limit of two minutes or more); a key after it goes on, and
// silence after the next one ends the run.
TEST_F(EditingCaller, IsWarnedBeforeTheIdleLimitEndsTheCall) {
  const auto caller = Call("6");
  CallerOnTerminal& line = *caller;
  line.Type("News\rHalf a li");
  const std::string warning =
      "\a"
      "No key for 3 seconds: nothing is posted if none comes within 3 seconds.\r\n";
  ASSERT_TRUE(line.WaitForText(warning + " 1: Half a li", 20)) << line.output();
  TypeAndSee(line, "ne\r", " 2: ");
  EXPECT_EQ(0, line.ExitWithin(30)) << line.output();

  const std::string& screen = line.output();
  const std::size_t first = screen.find(warning);
  const std::size_t second = screen.find(warning + " 2: ", first + 1);
  const std::size_t ending = screen.find("No key for 6 seconds: nothing was posted.\r\n");
  ASSERT_NE(std::string::npos, second) << screen;
  ASSERT_NE(std::string::npos, ending) << screen;
  EXPECT_LT(second, ending);
  EXPECT_TRUE(Holds(line.errorOutput(), "no key for 6 seconds: nothing was posted"));
  EXPECT_FALSE(fs::exists(Bulletin()));
}

// After the warning the caller has the rest of the idle time, no more: the
// call ends 5 seconds after it here, well before a whole idle time of 10.
TEST_F(EditingCaller, AfterTheIdleWarningOnlyTheRestOfTheIdleTimeIsWaited) {
  const auto caller = Call("10");
  CallerOnTerminal& line = *caller;
  line.Type("News\r");
  ASSERT_TRUE(line.WaitForText("nothing is posted if none comes within 5 seconds.", 20))
      << line.output();
  EXPECT_EQ(0, line.ExitWithin(8)) << "still waiting 8 seconds after the warning";
  EXPECT_TRUE(Holds(line.output(), "No key for 10 seconds: nothing was posted.")) << line.output();
}

}  // namespace
}  // namespace corvanto
