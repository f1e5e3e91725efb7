/*
 * Runs a BulletinCommit in a temporary directory and judges it by the files that stand there
 * afterwards. New text passes through Replace, WriteLine and Finish for each bulletin, and takes
 * the old file's place only at Commit. Building the object takes the lock and clears what a killed
 * run left, so some tests do no more than build one. Failures come from a file service put in
 * place between these steps, which counts calls or makes a chosen one fail.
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

// Relative to the current directory, so each test sets up its TempDir before it builds a commit.
const BulletinNames kNews = NamesOf(".\\", "NEWS");

// Finish has to follow the last line written and come before Commit; a test that wants a
// half-written replacement makes the calls itself.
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
  // There was no old ASCII bulletin, so NEWS.ASC is not among the four.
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
  // The listing comes sorted by byte value, capitals first, so the lock file stands before
  // news.ans.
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
    // Put in place only after both replacements are written, so that call number 1 is the first
    // one Commit makes.
    FaultyFileServices counting;
    commit.Commit();
    const std::vector<std::string>& calls = counting.callNames();
    const auto second = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
      // A temporary file's name goes on after NEWS.ASC, so a call that ends there is the rename
      // onto the bulletin itself.
      return call.starts_with("Rename") && call.ends_with("NEWS.ASC");
    });
    ASSERT_NE(calls.end(), second);
    // Positions in the list start at 0 but the failing call is numbered from 1: a rename found at
    // position 6 is call 7.
    const auto failAt = static_cast<std::size_t>(second - calls.begin()) + 1;
    // The second commit must meet the same files as the first, or its calls could come in another
    // order and failAt would hit something other than the rename.
    dir.Write("NEWS.ANS", "old ansi\r\n");  // the first commit went through
    dir.Write("NEWS.ASC", "old ascii\r\n");
    BulletinCommit again(kNews);
    WriteBothNew(again);
    FaultyFileServices faulty(failAt, FileFault::DeviceIoError);
    EXPECT_EQ("Device I/O error", StopMessageOf([&] { again.Commit(); }));
  }
  // Read after the block, when the commits and the faulty service have ended. The listing also
  // shows that no temporary or kept-aside file stays behind.
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("old ascii\r\n", dir.Read("NEWS.ASC"));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), dir.Listing());
}

// The old ANSI bulletin is looked at before it is kept aside; where that
// look fails the commit cannot tell whether there is one to keep, and
// stops before any rename, so no later failure can lose it.
TEST(BulletinCommit, AFailedLookAtTheOldBulletinStopsTheCommitBeforeAnyRename) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old ansi\r\n");
  dir.Write("NEWS.ASC", "old ascii\r\n");
  // Kept outside the block because the list of calls ends with its counter.
  std::size_t failAt = 0;
  {
    BulletinCommit commit(kNews);
    WriteBothNew(commit);
    FaultyFileServices counting;
    commit.Commit();
    const std::vector<std::string>& calls = counting.callNames();
    const auto look = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
      // LinkStatus calls do not match, as their text starts with another word; the first plain
      // Status of the bulletin is the one wanted.
      return call.starts_with("Status") && call.ends_with("NEWS.ANS");
    });
    ASSERT_NE(calls.end(), look);
    failAt = static_cast<std::size_t>(look - calls.begin()) + 1;
  }
  dir.Write("NEWS.ANS", "old ansi\r\n");
  dir.Write("NEWS.ASC", "old ascii\r\n");
  {
    BulletinCommit commit(kNews);
    WriteBothNew(commit);
    FaultyFileServices faulty(failAt, FileFault::DeviceIoError);
    EXPECT_EQ("Device I/O error", StopMessageOf([&] { commit.Commit(); }));
    EXPECT_EQ(0u, faulty.CountOf("Rename"));
  }
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("old ascii\r\n", dir.Read("NEWS.ASC"));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), dir.Listing());
}

// The system's file services, with names in every listing that are gone
// already, as a network file system's cache of the directory gives them.
class StaleListing final : public FileServices {
 public:
  // system_ is bound before the constructor's body installs this object, so forwarded calls have
  // their target from the first one on.
  explicit StaleListing(std::vector<std::string> gone)
      : gone_(std::move(gone)), system_(SystemFileServices()) {
    UseFileServices(this);
  }
  ~StaleListing() override { UseFileServices(nullptr); }
  // The installed pointer is to this very object; a copy's destructor would take the service out
  // while the original was still in use.
  StaleListing(const StaleListing&) = delete;
  StaleListing& operator=(const StaleListing&) = delete;

  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    const FileFault fault = system_.List(directory, names);
    // Added even when the real listing failed, and whatever directory was asked for; the fault is
    // passed on as it was.
    names.insert(names.end(), gone_.begin(), gone_.end());
    return fault;
  }
  // The other calls go straight to the disk, so a stale name shows up in a listing but is missing
  // as soon as it is looked at, opened or renamed.
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    return system_.Open(name, mode, handle);
  }
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    return system_.CreateUnique(directory, stem, suffix, handle, name);
  }
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    return system_.Read(handle, buffer, capacity, got);
  }
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    return system_.Write(handle, bytes, size);
  }
  FileFault Length(FileHandle handle, std::int64_t& length) override {
    return system_.Length(handle, length);
  }
  FileFault Seek(FileHandle handle, std::int64_t offset) override {
    return system_.Seek(handle, offset);
  }
  FileFault StartFlushToDisk(FileHandle handle) override {
    return system_.StartFlushToDisk(handle);
  }
  FileFault FlushToDisk(FileHandle handle) override { return system_.FlushToDisk(handle); }
  FileFault Close(FileHandle handle) override { return system_.Close(handle); }
  FileFault Status(const std::string& name, FileStatus& status) override {
    return system_.Status(name, status);
  }
  FileFault LinkStatus(const std::string& name, FileStatus& status) override {
    return system_.LinkStatus(name, status);
  }
  FileFault Remove(const std::string& pattern) override { return system_.Remove(pattern); }
  FileFault FinalName(const std::string& name, std::string& finalName) override {
    return system_.FinalName(name, finalName);
  }
  FileFault Rename(const std::string& from, const std::string& to) override {
    return system_.Rename(from, to);
  }
  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    return system_.KeepCopy(from, to);
  }
  FileFault MakeDirectory(const std::string& name) override { return system_.MakeDirectory(name); }
  FileFault RemoveEmptyDirectory(const std::string& name) override {
    return system_.RemoveEmptyDirectory(name);
  }
  FileFault FlushDirectory(const std::string& directory) override {
    return system_.FlushDirectory(directory);
  }
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    return system_.Lock(name, waitSeconds, handle);
  }
  FileFault Unlock(FileHandle handle) override { return system_.Unlock(handle); }

 private:
  std::vector<std::string> gone_;
  FileServices& system_;
};

// A killed run's leftovers and marker that the listing shows but that are
// gone by now (another node's commit took them; the directory's cache is
// late): nothing of theirs is put back or settled, and the bulletins stand.
// What the check before the caller types leaves is its own: never taken.
TEST(BulletinCommit, TakesNoFileAlreadyGoneAndNoProbeOfTheCheck) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old ansi\r\n");
  dir.Write("NEWS.ASC", "old ascii\r\n");
  // These two really exist, unlike the stale names below, and carry the same digits as the stale
  // marker: sharing them must not get a file removed.
  dir.Write("NEWS.ANS.0123456789ABCDEF.PRB", "");
  dir.Write("NEWS.ANS.0123456789ABCDEF.PRA", "old ansi\r\n");
  {
    // An old ANSI bulletin kept aside with a new ASCII one not renamed: a
    // commit killed between its renames, whose pair would go back.
    const StaleListing stale({"NEWS.ANS.00000000FFFFFFFF.OLD", "NEWS.ASC.00000000FFFFFFFF.TMP",
                              "NEWS.0123456789ABCDEF.N.N.CMT"});
    // Building the commit is the whole test, as the clean-up happens there; an empty message means
    // that nothing stopped it.
    EXPECT_EQ("", StopMessageOf([] { const BulletinCommit commit(kNews); }));
  }
  EXPECT_EQ("old ansi\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("old ascii\r\n", dir.Read("NEWS.ASC"));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ANS.0123456789ABCDEF.PRA", "NEWS.ANS.0123456789ABCDEF.PRB",
                   "NEWS.ASC", "NEWS.LCK"}),
            dir.Listing());
}

TEST(BulletinCommit, TheStopDiscardsUnfinishedReplacements) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old\r\n");
  // The commit lives inside the lambda, so it has ended before the directory is listed. Its
  // finished ANSI replacement must go as well as the half-written one.
  EXPECT_EQ("Disk full", StopMessageOf([] {
              BulletinCommit commit(kNews);
              WriteNew(commit, Bulletin::Ansi, "new");
              WriteLine(commit.Replace(Bulletin::Ascii), "half");
              // Call 1 is the first file call that Finish makes. Declared after the commit, the
              // faulty service ends before it.
              FaultyFileServices faulty(1, FileFault::DiskFull);
              commit.Finish(Bulletin::Ascii);
            }));
  EXPECT_EQ((Names{"NEWS.ANS", "NEWS.LCK"}), dir.Listing());
  EXPECT_EQ("old\r\n", dir.Read("NEWS.ANS"));
}

TEST(BulletinCommit, ClearsWhatAKilledRunLeftAndNothingElse) {
  TempDir dir;
  // Each name misses the pattern in one way: another suffix, 15 digits instead of 16, another
  // prefix, another extension, small letters in the digits.
  const Names kept = {"NEWS.ANS",
                      "NEWS.ANS.0123456789ABCDEF.BAK",
                      "NEWS.ANS.0123456789ABCDE.TMP",
                      "OTHER.ANS.0123456789ABCDEF.TMP",
                      "NEWS.TXT.0123456789ABCDEF.TMP",
                      "NEWS.ANS.0123456789abcdef.TMP"};
  for (const std::string& name : kept) dir.Write(name, "x");
  // The bulletin's name and the suffix match in either case, though the digits must be in
  // capitals.
  for (const char* name : {"NEWS.ANS.0123456789ABCDEF.TMP", "news.asc.FEDCBA9876543210.tmp",
                           "NEWS.ANS.00000000FFFFFFFF.OLD"}) {
    dir.Write(name, "x");
  }
  { BulletinCommit commit(kNews); }
  Names expected = kept;
  expected.push_back("NEWS.LCK");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, dir.Listing());

  // A prefix with a directory of its own: the leftovers there go.
  std::filesystem::create_directory(dir.path() / "SUB");
  // The directory is part of the prefix here, so both the clean-up and the lock file belong in
  // SUB.
  dir.Write("SUB/DAILY.ASC.0123456789ABCDEF.TMP", "x");
  { BulletinCommit commit(NamesOf("", "SUB\\DAILY")); }
  EXPECT_EQ((Names{"DAILY.LCK"}), TempDirListing(dir.path() / "SUB"));
}

TEST(BulletinCommit, HoldsTheLockUntilItEndsWhateverElseIsClosed) {
  TempDir dir;
  FileHandle other;
  {
    BulletinCommit commit(kNews);
    // A close of another handle of the lock file does not let it go.
    { TextFile reader = OpenInput("NEWS.LCK"); }
    // On POSIX an fcntl record lock would not pass this: it goes when the process closes any
    // descriptor of the file, and the same process is granted it again.
    EXPECT_EQ(FileFault::PermissionDenied, SystemFileServices().Lock("NEWS.LCK", 1, other));
    commit.Commit();
  }
  // An assertion that ends the test, since Unlock needs the handle that a successful Lock fills
  // in.
  ASSERT_EQ(FileFault::None, SystemFileServices().Lock("NEWS.LCK", 1, other));
  (void)SystemFileServices().Unlock(other);
  // The file outlives the lock. If it were removed on release, one run could hold the old file
  // while another locked a new one of the same name.
  EXPECT_TRUE(dir.Has("NEWS.LCK"));
}

}  // namespace
}  // namespace corvanto
