/*
 * Checks that new versions of files stay in temporary files beside the old ones until one commit
 * puts them all in place, and that a failure on the way leaves the directory as it was. The tests
 * write through OpenReplacement and CloseFile, then either commit or provoke a stop, and compare
 * names and contents in a fresh directory. The last two tests cover the removal of leftover
 * temporary files and the lock held on a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/FaultyFileServices.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "textio/Replacement.h"

namespace corvanto {
namespace {

// The close only completes the temporary file; the file called `name` keeps its old content until
// CommitReplacements.
void WriteReplacement(const char* name, const std::string& line) {
  TextFile file = OpenReplacement(name);
  WriteLine(file, line);
  CloseFile(file);
}

TEST(Replacement, ReplacesNothingUntilTheCommit) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old ansi\r\n");
  WriteReplacement("NEWS.ANS", "new ansi");
  WriteReplacement(".\\NEWS.ASC", "new ascii");
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ(3u, dir.Listing().size());  // the old bulletin and two temporary files
  CommitReplacements();
  EXPECT_EQ("new ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("new ascii\r\n", dir.Read("NEWS.ASC"));
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC"}), dir.Listing());
}

TEST(Replacement, ReplacesAFileFoundUnderAnotherCaseUnderItsOwnName) {
  TempDir dir;
  dir.Write("news.ans", "old\r\n");
  WriteReplacement("NEWS.ANS", "new");
  CommitReplacements();
  EXPECT_EQ((std::vector<std::string>{"news.ans"}), dir.Listing());
  EXPECT_EQ("new\r\n", dir.Read("news.ans"));
}

TEST(Replacement, AFailedSecondRenamePutsTheFirstFileBack) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old ansi\r\n");
  dir.Write("NEWS.ASC", "old ascii\r\n");
  WriteReplacement("NEWS.ANS", "new ansi");
  WriteReplacement("NEWS.ASC", "new ascii");
  {
    // Status, KeepCopy and the first rename succeed; the second rename fails.
    FaultyFileServices faulty(4, FileFault::DeviceIoError);
    EXPECT_EQ("Device I/O error", StopMessageOf([] { CommitReplacements(); }));
    // Makes sure that the fault hit the rename meant here: index 3 is the fourth call. If the
    // commit came to make its calls in another order, this would fail rather than let the test
    // pass for another case.
    ASSERT_EQ("Rename NEWS.ASC", faulty.callNames().at(3));
  }
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("old ascii\r\n", dir.Read("NEWS.ASC"));
  // Neither a temporary file nor the copy kept for putting NEWS.ANS back may remain.
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC"}), dir.Listing());
}

TEST(Replacement, TheStopDiscardsUnfinishedReplacements) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old\r\n");
  EXPECT_EQ("Disk full", StopMessageOf([] {
              WriteReplacement("NEWS.ANS", "new");
              TextFile file = OpenReplacement("NEWS.ASC");
              WriteLine(file, "half");
              // Set up only after the writes, so that call 1 is the first one CloseFile makes. At
              // that point NEWS.ANS is complete but not committed and NEWS.ASC is still open; the
              // stop has to discard both.
              FaultyFileServices faulty(1, FileFault::DiskFull);
              CloseFile(file);
            }));
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS"}), dir.Listing());
  EXPECT_EQ("old\r\n", dir.Read("NEWS.ANS"));
}

TEST(Replacement, LeftoversOfAKilledRunAreRemoved) {
  TempDir dir;
  // Each name but the first misses the pattern in one point: the ending BAK, 15 digits in place of
  // 16, another base name, another extension before the digits.
  const std::vector<std::string> kept = {
      "NEWS.ANS", "NEWS.ANS.0123456789ABCDEF.BAK", "NEWS.ANS.0123456789ABCDE.TMP",
      "OTHER.ANS.0123456789ABCDEF.TMP", "NEWS.TXT.0123456789ABCDEF.TMP"};
  for (const std::string& name : kept) dir.Write(name, "x");
  for (const char* name : {"NEWS.ANS.0123456789ABCDEF.TMP", "news.asc.FEDCBA9876543210.tmp",
                           "NEWS.ANS.00000000FFFFFFFF.OLD"}) {
    dir.Write(name, "x");
  }
  RemoveLeftoverReplacements(".\\NEWS");
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, dir.Listing());

  // A prefix with a directory of its own: the leftovers there go.
  std::filesystem::create_directory(dir.path() / "SUB");
  dir.Write("SUB/DAILY.ASC.0123456789ABCDEF.TMP", "x");
  RemoveLeftoverReplacements("SUB\\DAILY");
  EXPECT_TRUE(TempDirListing(dir.path() / "SUB").empty());
}

TEST(BulletinLock, IsExclusiveAndOutlivesOtherCloses) {
  TempDir dir;
  HoldBulletinLock("NEWS.LCK");
  FileHandle other;
  EXPECT_EQ(FileFault::PermissionDenied, SystemFileServices().Lock("NEWS.LCK", 0, other));
  // POSIX record locks of a process are dropped when it closes any descriptor of the file, so the
  // lock must be of a kind that survives this.
  std::ifstream(dir.path() / "NEWS.LCK").close();  // a close elsewhere does not let it go
  EXPECT_EQ(FileFault::PermissionDenied, SystemFileServices().Lock("NEWS.LCK", 1, other));

  ReleaseBulletinLock();
  ASSERT_EQ(FileFault::None, SystemFileServices().Lock("NEWS.LCK", 0, other));
  EXPECT_EQ(FileFault::None, SystemFileServices().Unlock(other));
  EXPECT_TRUE(dir.Has("NEWS.LCK"));
}

}  // namespace
}  // namespace corvanto
