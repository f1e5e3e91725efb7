/*
 * Exercises the replacing of a bulletin pair as one step. A BulletinCommit takes the lock, Replace
 * hands out a file to write, Finish completes it, and Commit puts the finished files under their
 * real names. The tests look at the directory before, during and after that, with
 * FaultyFileServices making a chosen file call fail. What counts in the end is the set of names
 * left behind as much as their contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/BulletinCommit.h"
#include "platform/Files.h"
#include "support/FaultyFileServices.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

const BulletinNames kNews = NamesOf(".\\", "NEWS");

// Finish has to follow the last write and come before Commit, so the helper keeps the two
// together.
void WriteNew(BulletinCommit& commit, Bulletin bulletin, const std::string& line) {
  WriteLine(commit.Replace(bulletin), line);
  commit.Finish(bulletin);
}

void WriteBothNew(BulletinCommit& commit) {
  WriteNew(commit, Bulletin::Ansi, "new ansi");
  WriteNew(commit, Bulletin::Ascii, "new ascii");
}

TEST(BulletinCommit, ReplacesNothingUntilTheCommit) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old ansi\r\n");
  BulletinCommit commit(kNews);
  WriteBothNew(commit);
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ(4u, dir.Listing().size());  // the old bulletin, the lock and two temporary files
  commit.Commit();
  EXPECT_EQ("new ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("new ascii\r\n", dir.Read("NEWS.ASC"));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), dir.Listing());
}

TEST(BulletinCommit, ReplacesAFileFoundUnderAnotherCaseUnderItsOwnName) {
  TempDir dir;
  dir.Write("news.ans", "old\r\n");
  BulletinCommit commit(kNews);
  WriteNew(commit, Bulletin::Ansi, "new");
  commit.Commit();
  EXPECT_EQ((Names{"NEWS.LCK", "news.ans"}), dir.Listing());
  EXPECT_EQ("new\r\n", dir.Read("news.ans"));
}

TEST(BulletinCommit, AFailedSecondRenamePutsTheFirstFileBack) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old ansi\r\n");
  dir.Write("NEWS.ASC", "old ascii\r\n");
  {
    BulletinCommit commit(kNews);
    WriteBothNew(commit);
    // Made without a fault, this one only records the calls. It is set up after the writing, so
    // the list starts with the first call of Commit.
    FaultyFileServices counting;
    commit.Commit();
    const std::vector<std::string>& calls = counting.callNames();
    const auto second = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
      return call.starts_with("Rename") && call.ends_with("NEWS.ASC");
    });
    ASSERT_NE(calls.end(), second);
    // The fault position counts from 1 and the list from 0, hence the 1 added.
    const auto failAt = static_cast<std::size_t>(second - calls.begin()) + 1;
    dir.Write("NEWS.ANS", "old ansi\r\n");  // the first commit went through
    dir.Write("NEWS.ASC", "old ascii\r\n");
    // The second round starts from the same two old files as the first, so that its Commit makes
    // the same calls and the recorded position meets the same rename.
    BulletinCommit again(kNews);
    WriteBothNew(again);
    FaultyFileServices faulty(failAt, FileFault::DeviceIoError);
    EXPECT_EQ("Device I/O error", StopMessageOf([&] { again.Commit(); }));
  }
  // Both commits have ended with the block above, so this is the state after their clean-up as
  // well.
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("old ascii\r\n", dir.Read("NEWS.ASC"));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), dir.Listing());
}

TEST(BulletinCommit, TheStopDiscardsUnfinishedReplacements) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old\r\n");
  EXPECT_EQ("Disk full", StopMessageOf([] {
              BulletinCommit commit(kNews);
              WriteNew(commit, Bulletin::Ansi, "new");
              WriteLine(commit.Replace(Bulletin::Ascii), "half");
              // Set up just before Finish, so the first call that Finish makes is the one that
              // fails. Being declared after the commit it is also destroyed before it, and the
              // clean-up no longer meets the fault.
              FaultyFileServices faulty(1, FileFault::DiskFull);
              commit.Finish(Bulletin::Ascii);
            }));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.LCK"}), dir.Listing());
  EXPECT_EQ("old\r\n", dir.Read("NEWS.ANS"));
}

TEST(BulletinCommit, ClearsWhatAKilledRunLeftAndNothingElse) {
  TempDir dir;
  // Each name but the first misses the form of a leftover by one detail: the ending BAK, 15 digits
  // instead of 16, another prefix, the extension TXT, or hex digits in lower case.
  const Names kept = {"NEWS.ANS",
                      "NEWS.ANS.0123456789ABCDEF.BAK",
                      "NEWS.ANS.0123456789ABCDE.TMP",
                      "OTHER.ANS.0123456789ABCDEF.TMP",
                      "NEWS.TXT.0123456789ABCDEF.TMP",
                      "NEWS.ANS.0123456789abcdef.TMP"};
  for (const std::string& name : kept) dir.Write(name, "x");
  // The prefix and the endings match in either case, and OLD files are cleared like TMP ones.
  for (const char* name : {"NEWS.ANS.0123456789ABCDEF.TMP", "news.asc.FEDCBA9876543210.tmp",
                           "NEWS.ANS.00000000FFFFFFFF.OLD"}) {
    dir.Write(name, "x");
  }
  { BulletinCommit commit(kNews); }
  Names expected = kept;
  // The lock file is made even by a commit that replaces nothing, and it stays.
  expected.push_back("NEWS.LCK");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, dir.Listing());

  // A prefix with a directory of its own: the leftovers there go.
  std::filesystem::create_directory(dir.path() / "SUB");
  dir.Write("SUB/DAILY.ASC.0123456789ABCDEF.TMP", "x");
  { BulletinCommit commit(NamesOf("", "SUB\\DAILY")); }
  EXPECT_EQ((Names{"DAILY.LCK"}), TempDirListing(dir.path() / "SUB"));
}

TEST(BulletinCommit, HoldsTheLockUntilItEndsWhateverElseIsClosed) {
  TempDir dir;
  // Declared outside the block because the same handle takes the lock once the commit is gone.
  FileHandle other;
  {
    BulletinCommit commit(kNews);
    // A close of another handle of the lock file does not let it go.
    { TextFile reader = OpenInput("NEWS.LCK"); }
    EXPECT_EQ(FileFault::PermissionDenied, SystemFileServices().Lock("NEWS.LCK", 1, other));
    commit.Commit();
  }
  ASSERT_EQ(FileFault::None, SystemFileServices().Lock("NEWS.LCK", 1, other));
  (void)SystemFileServices().Unlock(other);
  // Letting the lock go does not delete its file.
  EXPECT_TRUE(dir.Has("NEWS.LCK"));
}

}  // namespace
}  // namespace corvanto
