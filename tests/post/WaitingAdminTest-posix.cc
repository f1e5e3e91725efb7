// The sysop's view of the waiting room: articles that corvanto-post saved
// and whose door failed, listed, dropped and posted with corvanto-admin.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;
const std::string kCaptureDoor = CORVANTO_CAPTURE_DOOR;

// The match is exact, case and spaces included, so an expected part may carry the blanks and the
// line end around it to pin down a whole field.
bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A caller's article that the door could not post: it waits.
void LeaveWaiting(const fs::path& start, const std::string& realName, const std::string& keys) {
  // The drop file is written anew on each call, so articles left from the same start directory can
  // each have their own poster.
  WriteBytes(start / "DOOR32.SYS", Door32Sys(realName, "X"));
  TempDir captured;
  CallerOnTerminal caller(
      kPost, {"--door", kCaptureDoor, "--charset", "cp437", "5", "/TXTFILES(TXT)"}, start,
      {{"CORVANTO_CAPTURE", captured.path().string()}, {"CORVANTO_CAPTURE_STATUS", "1"}});
  // A failed ASSERT here leaves only this helper, not the test that called it; the test goes on
  // with an entry too few.
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10));
  caller.Type(keys);
  ASSERT_EQ(1, caller.ExitWithin(30)) << caller.output();
}

TEST(WaitingAdmin, ListsDropsAndPostsTheWaitingArticlesInTheOrderSaved) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  WriteBytes(start.path() / "TXT" / "CORVANTO.ASW", "Earlier article\r\nFrom the sysop.\r\n");
  ASSERT_EQ(0, RunProgram(CORVANTO_BINARY, start.path() / "TXT", {"5"}).exitStatus);
  LeaveWaiting(start.path(), "Ann Lee", "Old news\rOne line.\r/S\r");
  LeaveWaiting(start.path(), "Bob Ray", "Newer news\rFirst line.\rSecond line.\r/S\r");
  LeaveWaiting(start.path(), "Cy Dee", "Newest news\rA line.\r/S\r");
  const fs::path room = start.path() / "TXT" / "NEWS.WAIT";
  // The indexes below rely on the listing giving the entries in the order saved: 0 is Ann Lee's, 1
  // Bob Ray's, 2 Cy Dee's.
  const std::vector<std::string> entries = TempDirListing(room);
  ASSERT_EQ(3u, entries.size());

  const ProgramResult listed = RunProgram(kAdmin, start.path(), {"--textfiles", "TXT", "waiting"});
  EXPECT_EQ(0, listed.exitStatus);
  const std::string& list = listed.standardOutput;
  // The two blanks after the name keep an entry ending in "-1" from being found in one ending in
  // "-12".
  const std::size_t ann = list.find(entries[0] + "  ");
  const std::size_t bob = list.find(entries[1] + "  ");
  ASSERT_NE(std::string::npos, ann) << list;
  ASSERT_NE(std::string::npos, bob) << list;
  EXPECT_LT(ann, bob);
  // The count covers the text alone, without the subject or the closing /S: "Old news", "One
  // line.", "/S" makes 1 line.
  EXPECT_TRUE(Holds(list, "  Ann Lee  1 line  Old news\n")) << list;
  EXPECT_TRUE(Holds(list, "  Bob Ray  2 lines  Newer news\n")) << list;

  // Articles that wait make the check end with 1. It has to run before the drop below, while all
  // three are still there.
  const ProgramResult checked = RunProgram(kAdmin, start.path(), {"--textfiles", "TXT", "check"});
  EXPECT_EQ(1, checked.exitStatus);
  EXPECT_TRUE(Holds(checked.standardOutput, "3 articles wait in TXT/NEWS.WAIT/ to be posted"))
      << checked.standardOutput;

  const ProgramResult dropped =
      RunProgram(kAdmin, start.path(), {"--textfiles", "TXT", "waiting", "drop", entries[1]});
  EXPECT_EQ(0, dropped.exitStatus);
  EXPECT_EQ("dropped " + entries[1] + "\n", dropped.standardOutput);

  // Naming an entry posts that one alone, even out of its turn: Cy Dee's goes in while Ann Lee's
  // older one still waits.
  const ProgramResult one =
      RunProgram(kAdmin, start.path(), {"--textfiles", "TXT", "waiting", "post", entries[2]});
  EXPECT_EQ(0, one.exitStatus) << one.standardOutput;
  EXPECT_TRUE(Holds(one.standardOutput, "posted 1\n"));
  // Without an entry the command posts whatever is left, here only Ann Lee's article.
  const ProgramResult rest =
      RunProgram(kAdmin, start.path(), {"--textfiles", "TXT", "waiting", "post"});
  EXPECT_EQ(0, rest.exitStatus) << rest.standardOutput;
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(room));

  const std::string bulletin = ReadBytes(start.path() / "TXT" / "NEWS.ASC");
  EXPECT_TRUE(Holds(bulletin, "Posted by Ann Lee on ")) << bulletin;
  EXPECT_TRUE(Holds(bulletin, "Posted by Cy Dee on "));
  EXPECT_FALSE(Holds(bulletin, "Newer news"));
  // Ann Lee's article was saved first but posted last, so it stands above Cy Dee's: the order of
  // posting decides, not the order of saving. The checks above show that both are there, which
  // matters because find gives npos, the largest value, for a missing text.
  EXPECT_LT(bulletin.find("Old news"), bulletin.find("Newest news"));  // posted last: on top
}

TEST(WaitingAdmin, TwoNodesPostingAtOnceTakeEachWaitingArticleOnce) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  LeaveWaiting(start.path(), "Ann Lee", "Waiting one\rA line.\r/S\r");
  LeaveWaiting(start.path(), "Bob Ray", "Waiting two\rA line.\r/S\r");
  // Each node has a drop file of its own, so neither caller's name overwrites the other's, while
  // both runs start in the same directory and so share TXT and its waiting room.
  fs::create_directories(start.path() / "node1");
  fs::create_directories(start.path() / "node2");
  WriteBytes(start.path() / "node1" / "DOOR32.SYS", Door32Sys("Cy Dee", "CY"));
  WriteBytes(start.path() / "node2" / "DOOR32.SYS", Door32Sys("Di Eve", "DI"));
  // Each caller's terminal is named, so that no run waits for a cursor
  // report and the two post at the same moment.
  CallerOnTerminal first(
      kPost, {"--dropfile", "node1/DOOR32.SYS", "--charset", "cp437", "5", "/TXTFILES(TXT)"},
      start.path());
  CallerOnTerminal second(
      kPost, {"--dropfile", "node2/DOOR32.SYS", "--charset", "cp437", "5", "/TXTFILES(TXT)"},
      start.path());
  // Both callers must be at the prompt before either one types, or the first could finish before
  // the second has begun.
  ASSERT_TRUE(first.WaitForText("Subject: ", 10));
  ASSERT_TRUE(second.WaitForText("Subject: ", 10));
  first.Type("From node one\rHello.\r/S\r");
  second.Type("From node two\rHello.\r/S\r");
  EXPECT_EQ(0, first.ExitWithin(60)) << first.output();
  EXPECT_EQ(0, second.ExitWithin(60)) << second.output();
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    const std::string bulletin = ReadBytes(start.path() / "TXT" / name);
    for (const char* subject : {"Waiting one", "Waiting two", "From node one", "From node two"}) {
      SCOPED_TRACE(std::string(name) + ": " + subject);
      const std::size_t at = bulletin.find(subject);
      ASSERT_NE(std::string::npos, at) << bulletin;
      // A second find from just past the first hit shows an article posted twice, as when both
      // nodes take the same entry.
      EXPECT_EQ(std::string::npos, bulletin.find(subject, at + 1));
    }
    // Newer articles stand on top, so "Waiting two", saved second, comes first. The nodes' own two
    // articles are not compared, since either run may get ahead.
    EXPECT_LT(bulletin.find("Waiting two"), bulletin.find("Waiting one"));
  }
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(start.path() / "TXT" / "NEWS.WAIT"));
}

TEST(WaitingAdmin, RefusesAnEntryThatIsNotThere) {
  TempDir start;
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
    int status = 1;
  };
  // The first two rows give a well-formed name that no entry has, which ends with 1; the last
  // leaves the name out, a mistake in usage, which ends with 2.
  const Case cases[] = {
      {{"waiting", "drop", "20260101-000000-0001-1"}, "no waiting article"},
      {{"waiting", "post", "20260101-000000-0001-1"}, "no waiting article"},
      {{"waiting", "drop"}, "waiting takes nothing, post [ENTRY], approve ENTRY or drop ENTRY", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult run = RunProgram(kAdmin, start.path(), c.arguments,
                                         StandardInput::NullDevice, StandardError::Collected);
    EXPECT_EQ(c.status, run.exitStatus);
    EXPECT_TRUE(Holds(run.standardError, c.error)) << run.standardError;
  }
  // With no --textfiles the start directory itself is taken, hence the "./" in the answer. No
  // article was ever saved there, and an empty waiting room is no failure: the status is 0.
  const ProgramResult empty = RunProgram(kAdmin, start.path(), {"waiting"});
  EXPECT_EQ(0, empty.exitStatus);
  EXPECT_EQ("no article waits in ./NEWS.WAIT/\n", empty.standardOutput);
}

}  // namespace
}  // namespace corvanto
