/*
 * Runs the built door to its normal end in temporary nodes and checks the status line, the
 * bulletins and the files left over. The first tests compare a first post with golden files and
 * then post again on top of it, so that the carrying over of old articles is seen. The others vary
 * the tail, with switches for output, directory, prefix and date, and look for the one effect that
 * each should have. The last also feeds malformed dates, which must stop the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

// The count is 5 both when the tail gives 5 and when it gives no number, so the tests can share
// this start.
const std::string kStatusStart = "\x1B[32mRetain 5 \x1B[35m";
const std::string kDone = "\x1B[31mDone\x1B[0m\r\n";

using Names = std::vector<std::string>;

TEST(FullRun, BoxesTheNewArticleInBothBulletins) {
  TempDir node;
  CopyFixture(node, "worked-example/before");
  // The golden file gets today's date when it is read, after the run. The date is taken before the
  // run and compared again afterwards, because a change of day in between would make correct
  // output differ from the golden text.
  const std::string today = TodayText();
  const ProgramResult run = RunDoorIn(node, {});
  if (TodayText() != today) GTEST_SKIP() << "the run crossed midnight";
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
  EXPECT_EQ(OpeningAndBanner() + kStatusStart + "Reading Writing_Ansi Writing_AscII " + kDone,
            run.standardOutput);
  EXPECT_EQ(Golden("worked-example/after", "NEWS.ANS"), node.Read("NEWS.ANS"));
  EXPECT_EQ(Golden("worked-example/after", "NEWS.ASC"), node.Read("NEWS.ASC"));
  // The article is used up, the drop file is kept, and the lock file stays.
  EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node.Listing());
}

TEST(FullRun, CarriesTheEarlierArticlesOverUnderTheNewOne) {
  TempDir node;
  CopyFixture(node, "worked-example/before");
  ASSERT_EQ(0, RunDoorIn(node, {}).exitStatus);
  const std::string firstAnsi = node.Read("NEWS.ANS");
  const std::string firstAscii = node.Read("NEWS.ASC");
  node.Write("CORVANTO.ASW", "Second\r\nMore news\r\n");

  // Unlike the first run, this one finds bulletins already in place, which is why the status now
  // has the two Comp words.
  const ProgramResult run = RunDoorIn(node, {"5"});
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
  EXPECT_EQ(OpeningAndBanner() + kStatusStart +
                "Reading Comp_Ansi Comp_Ascii Writing_Ansi Writing_AscII " + kDone,
            run.standardOutput);
  // The new bulletin: header, its own article, then lines 3 to 10 of the old
  // one (its article with the article end), then a closing prompt.
  for (const auto& [name, before] :
       {std::pair{"NEWS.ANS", firstAnsi}, std::pair{"NEWS.ASC", firstAscii}}) {
    SCOPED_TRACE(name);
    const std::string after = node.Read(name);
    // The header ends at the first empty line; adding 4 steps over both line ends to the first
    // carried line.
    const std::size_t header = before.find("\r\n\r\n") + 4;
    // Starting at size - 3 passes over the final line end, so the search finds the one before the
    // last line. With "a\r\nprompt\r\n", 11 bytes long, it starts at 8, finds the line end at 1
    // and gives 3, where the prompt begins.
    const std::size_t prompt = before.rfind("\r\n", before.size() - 3) + 2;
    const std::string carried = before.substr(header, prompt - header);
    const std::size_t at = after.find(carried);
    ASSERT_NE(std::string::npos, at);
    // The rest of the new bulletin must equal the old prompt exactly, so nothing may stand between
    // the carried lines and the prompt, or after it.
    EXPECT_EQ(before.substr(prompt), after.substr(at + carried.size()));
    EXPECT_NE(std::string::npos, after.substr(0, at).find("Second"));
  }
}

TEST(FullRun, OneBulletinSwitchLeavesTheOtherAlone) {
  struct Case {
    const char* option;
    const char* written;
    const char* kept;
    const char* words;
  };
  // Both Comp words are expected in each row although only one bulletin is written. The lower case
  // row also shows that the case of a switch does not matter.
  const Case cases[] = {
      {"/ANSI", "NEWS.ANS", "NEWS.ASC", "Reading Comp_Ansi Comp_Ascii Writing_Ansi "},
      {"/ascii", "NEWS.ASC", "NEWS.ANS", "Reading Comp_Ansi Comp_Ascii Writing_AscII "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir node;
    CopyFixture(node, "worked-example/before");
    node.Write("NEWS.ANS", "old ansi\r\nkept as it was\r\n");
    node.Write("NEWS.ASC", "old ascii\r\nkept as it was\r\n");
    const std::string kept = node.Read(c.kept);
    const ProgramResult run = RunDoorIn(node, {c.option});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    EXPECT_EQ(OpeningAndBanner() + kStatusStart + c.words + kDone, run.standardOutput);
    EXPECT_EQ(kept, node.Read(c.kept));
    EXPECT_NE(std::string::npos, node.Read(c.written).find("Hello"));
  }
}

TEST(FullRun, NoKillKeepsTheAnswerFile) {
  TempDir node;
  CopyFixture(node, "worked-example/before");
  const std::string answer = node.Read("CORVANTO.ASW");
  ASSERT_EQ(0, RunDoorIn(node, {"/NOKILL"}).exitStatus);
  EXPECT_EQ(answer, node.Read("CORVANTO.ASW"));
  EXPECT_TRUE(node.Has("NEWS.ANS"));
}

TEST(FullRun, WritesIntoTheTextfilesDirectoryWithAnotherPrefix) {
  TempDir node;
  CopyFixture(node, "worked-example/before");
  std::filesystem::create_directories(node.path() / "Bbs" / "txt");
  // The tail differs from the disk in case and uses a backslash, yet must reach Bbs/txt. The
  // prefix comes out in capitals, and the lock file goes beside the bulletins, not into the node
  // directory.
  const ProgramResult run = RunDoorIn(node, {"/alternate(daily)", "/txtfiles(bbs\\txt)"});
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
  EXPECT_EQ((Names{"DAILY.ANS", "DAILY.ASC", "DAILY.LCK"}),
            TempDirListing(node.path() / "Bbs" / "txt"));
  EXPECT_EQ(Golden("worked-example/after", "NEWS.ASC"), node.Read("Bbs/txt/DAILY.ASC"));
}

TEST(FullRun, ATextfilesDirectoryThatSpellsASwitchTurnsNoneOn) {
  struct Case {
    const char* tail;
    const char* directory;  // under the node directory
  };
  // Each path holds the text of a switch after a slash. Were /ansi or /ascii taken from it, one
  // Writing word and one bulletin would be missing; were /nokill taken, the answer file would
  // remain.
  const Case cases[] = {
      {"5 /TXTFILES(srv/bbs/ansis/)", "srv/bbs/ansis"},
      {"5 /TXTFILES(srv/ascii/nokill/)", "srv/ascii/nokill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    TempDir node;
    CopyFixture(node, "worked-example/before");
    std::filesystem::create_directories(node.path() / c.directory);
    const ProgramResult run = RunDoorIn(node, {c.tail});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    EXPECT_EQ(OpeningAndBanner() + kStatusStart + "Reading Writing_Ansi Writing_AscII " + kDone,
              run.standardOutput);
    EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}),
              TempDirListing(node.path() / c.directory));
    EXPECT_FALSE(node.Has("CORVANTO.ASW"));  // used up: /NOKILL was no switch
  }
}

TEST(FullRun, DatedPostsUnderTheDateGivenAndRefusesAnyOtherForm) {
  struct Case {
    const char* switches;
    const char* posted;  // the date of the poster line; "" when the run stops
  };
  // The accepted form is two digits, two digits and four digits with hyphens, so 1-2-2003 fails
  // for its missing zeros and 12/24/2025 for its slashes. An empty value is refused too and does
  // not fall back to today.
  const Case cases[] = {
      {"5 /DATED(12-24-2025)", "12-24-2025"},
      {"5 /dated(01-02-2003) /NOENTER", "01-02-2003"},
      {"5 /DATED(1-2-2003)", ""},
      {"5 /DATED(12/24/2025)", ""},
      {"5 /DATED()", ""},
      {"5 /DATED(12-24-2025", "12-24-2025"},  // a value runs to the end of the tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    TempDir node;
    // No drop file is written here, so the poster line names SysOp.
    node.Write("CORVANTO.ASW", "Subject\r\nBody\r\n");
    node.Write("NEWS.ASC", "earlier\r\n");
    const ProgramResult run = RunDoorIn(node, {c.switches});
    if (*c.posted) {
      ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
      EXPECT_NE(std::string::npos,
                node.Read("NEWS.ASC").find(std::string("Posted by SysOp on ") + c.posted + " "));
      EXPECT_FALSE(node.Has("CORVANTO.ASW"));
    } else {
      // A refused date must stop the run before the bulletin is changed or the answer used up, so
      // the article can be posted again with a corrected tail.
      EXPECT_EQ(1, run.exitStatus);
      EXPECT_NE(std::string::npos, run.standardOutput.find("Illegal function call"));
      EXPECT_EQ("earlier\r\n", node.Read("NEWS.ASC"));
      EXPECT_TRUE(node.Has("CORVANTO.ASW"));
    }
  }
}

}  // namespace
}  // namespace corvanto
