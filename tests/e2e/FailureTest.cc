/*
 * Makes runs of the built door fail on purpose and checks what they leave on disk. The first test
 * drives a table of failures, each in a fresh temporary node, and compares the files with a
 * listing taken before the run. The second runs twice in one node, to show that a stopped run
 * leaves an article that a later run can still post.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

// A failure keeps the answer file and both old bulletins byte for byte, and
// leaves no temporary file behind.
TEST(FailedRun, KeepsTheArticleAndTheOldBulletins) {
  struct Case {
    const char* what;
    std::vector<std::string> tail;
    std::string dropFile;
    std::string oldAnsi;
    const char* message;
  };
  const std::string oldAnsi =
      "\x0C"
      "old header\r\n\r\n old article\r\n\r\nprompt\r\n";
  // In the row with 1Ah the literal is split because the "a" of "after" is a hex digit and would
  // otherwise be taken into the escape.
  const Case cases[] = {
      {"an 11-line door drop file",
       {},
       DropFile("JOHN", "SMITH", 11),
       oldAnsi,
       "Input past end of file"},
      {"a previous bulletin that starts with 1Ah",
       {},
       DropFile("JOHN", "SMITH"),
       "\x1A"
       "after the end mark\r\n",
       "Input past end of file"},
      {"a textfiles directory that does not exist",
       {"/TXTFILES(NOWHERE)"},
       DropFile("JOHN", "SMITH"),
       oldAnsi,
       "Path not found"},
      {"a bulletin name that is a directory",
       {"/ALTERNATE(DIR)"},
       DropFile("JOHN", "SMITH"),
       oldAnsi,
       "Path/File access error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    node.Write("CORVANTO.ASW", "Subject\r\nBody\r\n");
    node.Write("DORINFO1.DEF", c.dropFile);
    node.Write("NEWS.ANS", c.oldAnsi);
    node.Write("NEWS.ASC", "old ascii\r\n");
    // This takes the name that /ALTERNATE(DIR) gives the ANSI bulletin. It is made in every case,
    // before the listing, but stands in the way of that row only.
    std::filesystem::create_directory(node.path() / "DIR.ANS");
    const std::vector<std::string> before = node.Listing();

    const ProgramResult run = RunDoorIn(node, c.tail);
    EXPECT_EQ(1, run.exitStatus);
    const std::string tail = "\r\n" + std::string(c.message) + " in module CORVANTO at address ";
    // Searching from the end finds the last such message, and the length check below then shows
    // that only the address and a line end follow it.
    const std::size_t at = run.standardOutput.rfind(tail);
    ASSERT_NE(std::string::npos, at) << run.standardOutput;
    EXPECT_EQ(at + tail.size() + 9 + 2, run.standardOutput.size());  // XXXX:XXXX CR LF
    EXPECT_EQ("Subject\r\nBody\r\n", node.Read("CORVANTO.ASW"));
    EXPECT_EQ(c.oldAnsi, node.Read("NEWS.ANS"));
    EXPECT_EQ("old ascii\r\n", node.Read("NEWS.ASC"));
    std::vector<std::string> after = node.Listing();
    // A stopped run may leave a lock file that the first listing lacks; erasing a name that is not
    // there does nothing.
    std::erase(after, "NEWS.LCK");
    std::erase(after, "DIR.LCK");
    EXPECT_EQ(before, after);
  }
}

TEST(FailedRun, TheNextRunPostsTheKeptArticle) {
  TempDir node;
  CopyFixture(node, "worked-example/before");
  // LATER does not exist yet, so this run stops as the NOWHERE row does.
  ASSERT_EQ(1, RunDoorIn(node, {"/TXTFILES(LATER)"}).exitStatus);
  std::filesystem::create_directory(node.path() / "LATER");
  ASSERT_EQ(0, RunDoorIn(node, {"/TXTFILES(LATER)"}).exitStatus);
  EXPECT_EQ(Golden("worked-example/after", "NEWS.ANS"), node.Read("LATER/NEWS.ANS"));
  EXPECT_FALSE(node.Has("CORVANTO.ASW"));
}

}  // namespace
}  // namespace corvanto
