#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "platform/Files.h"
#include "textio/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {

/// What a commit knows of an answer file read in an entry of the board's
/// waiting room.
struct EntryAnswer {
  std::string entryName;        // the entry's name; empty: the answer is read elsewhere
  std::uint64_t formerKey = 0;  // the key earlier versions gave it: their markers count too
};

/// One rebuild of a board's two bulletins, from the lock to the last rename.
/// It owns the lock, the new bulletins being written and the old one kept
/// aside, so that a failure at any point leaves both bulletins as they were:
/// the failure stop and the destructor abandon what is not committed.
///
/// The order on the disk: each new bulletin is written to a temporary file
/// beside the one it replaces (beside the file a symbolic link points to),
/// put on the disk, and only then renamed over it, the ANSI one first; the
/// old ANSI bulletin is kept aside until the last rename has succeeded (an
/// empty file stands aside where there was none), and a failed rename puts
/// it back; the directory is put on the disk last.
///
/// A commit that posts a waiting answer (PostsAnswer) goes on from there:
/// once the new bulletins are on the disk and before the first rename it
/// creates its marker (bulletin/CommitMarkers.h), a file in the
/// bulletins' directory holding the answer file's name, named after the answer's key and the new
/// bulletins' identities, which the directory flush after the renames puts on the disk with them;
/// then the answer file is deleted, then the marker, and only then the lock goes. So the bulletins
/// on the disk, the renames, the directory flush, the answer's deletion, the marker's removal, the
/// lock. (No marker is made where every new bulletin has the length and time of change of the one
/// it replaces: it could not tell the two apart.) Every commit, once it holds the lock and has put
/// back what a killed run left, settles the markers of killed commits: one whose identities stand
/// as the bulletins do became a posted marker (the commit happened), any
/// other goes (it did not, or its pair was put back).
///
/// While the sysop has turned backups on (bulletin/BulletinBackups.h), the
/// pair as it stands is kept as a backup before the first rename, and the
/// oldest pairs past the count go once the new pair is in place.
/// The line for a run that finds the board's lock `names.lock` held and
/// waits for it: "another node holds NEWS.LCK since 04:40:12; waiting"
/// (since the lock file's time of change, which its holder's StampLock
/// set; without a time, no "since").
std::string LockHeldNotice(const BulletinNames& names);

/// What a run does when it finds the board's lock held, before it waits:
/// by default a log line of LockHeldNotice; a program's main may tell it
/// its own way too.
using LockWaitNotice = void (*)(const std::string& notice);
void SetLockWaitNotice(LockWaitNotice notice);

/// Takes the board's lock as every run that changes the board does: at
/// once where it is free, else after the notice, waiting up to
/// WaitLimitSeconds (then PermissionDenied); a lock taken is stamped with
/// the time (FileServices::StampLock).
FileFault TakeBoardLock(const BulletinNames& names, FileHandle& handle);

class BulletinCommit final : public StopCleanup {
 public:
  /// Takes the lock `names.lock` (created when missing, never deleted),
  /// waiting up to 30 seconds for another run: "Permission denied" after
  /// that. Then deletes what a killed run left beside both bulletins and
  /// beside the files their links point to, and settles the markers that
  /// killed commits left.
  explicit BulletinCommit(const BulletinNames& names);
  /// Abandons whatever was not committed and lets the lock go.
  ~BulletinCommit() override;
  BulletinCommit(const BulletinCommit&) = delete;
  BulletinCommit& operator=(const BulletinCommit&) = delete;

  const BulletinNames& names() const { return names_; }

  /// Opens the new `bulletin`: a temporary file to be written in its place.
  TextFile& Replace(Bulletin bulletin);
  /// The new `bulletin` is complete: what is pending goes out, and its way to
  /// the disk starts while the other one is written.
  void Finish(Bulletin bulletin);
  /// The commit posts the article of the answer file `fileName` (in the
  /// current directory), whose key (AnswerKey) is `key`: Commit marks itself
  /// before the first rename and keeps the lock; UseUpAnswer then deletes
  /// the file (unless `keepFile`) and the marker. For an answer in a waiting
  /// entry (`entry`), a marker under its former key tells as well, and its
  /// marker names the answer from the bulletins' directory, as every
  /// machine of the board reaches it.
  void PostsAnswer(std::uint64_t key, const Text& fileName, bool keepFile,
                   const EntryAnswer& entry = {});
  /// True when a commit killed after its renames left the answer of
  /// PostsAnswer posted: its article already stands in the bulletins, and
  /// UseUpAnswer is all that is left to do.
  bool AnswerAlreadyPosted() const;

  /// Puts every new bulletin on the disk and renames it over the old one,
  /// then the directory; lets the lock go, unless it posts an answer. Either
  /// all are new or, after a failure, all as they were.
  void Commit();
  /// After Commit, or where the answer is already posted: deletes the answer
  /// file (unless kept) and the marker, then lets the lock go. A failure to
  /// delete the answer file stops the run with the marker left, which tells
  /// the next commit that the article is posted.
  void UseUpAnswer();
  /// How many bytes the last Commit put in place as the new `bulletin`; -1
  /// when it replaced none.
  std::int64_t CommittedBytes(Bulletin bulletin) const;
  /// How long the lock took to get, in milliseconds.
  std::int64_t lockWaitMilliseconds() const { return lockWaitMilliseconds_; }

  /// Discards the new bulletins, puts back the old one kept aside and lets
  /// the lock go; what the failure stop calls.
  void Abandon() noexcept override;

 private:
  struct Replacement {
    std::string target;     // the file it replaces: the bulletin, or where its link points
    std::string temporary;  // where it is written meanwhile
    TextFile file;          // open while it is written and until the commit
    bool opened = false;
    bool renamed = false;
  };

  /// Clears what a killed run left; gives the entries of the bulletins' own
  /// directory as they were listed.
  std::vector<std::string> ClearLeftovers();
  void SettleMarkers(const std::vector<std::string>& entries);
  void KeepPostedMarker(const std::string& name, std::uint64_t key);
  void MarkCommit();
  void KeepAside(const Replacement& first);
  /// Puts the old ANSI bulletin kept aside back over the new one (an empty
  /// aside: removes the new one).
  void PutBackAside(const std::string& aside);
  void ReleaseLock() noexcept;

  enum class MarkerState {
    None,       // no marker of this commit's
    Pending,    // made; the renames are not all done: it goes if the commit fails
    Committed,  // the renames are done: it stays until the answer is used up
  };

  BulletinNames names_;
  std::array<std::string, 2> targets_;  // the final name of each bulletin
  std::array<Replacement, 2> replacements_;
  std::string asideName_;  // the old ANSI bulletin while the ASCII one is renamed
  bool asideKept_ = false;
  bool asideMarksNone_ = false;  // the aside is empty: there was no old ANSI bulletin
  FileHandle lockHandle_;
  bool lockHeld_ = false;
  std::int64_t lockWaitMilliseconds_ = 0;
  std::vector<std::string> backupMade_;  // the pair kept by this commit, until it is done
  std::array<std::int64_t, 2> committedBytes_{-1, -1};
  struct PostedMarker {
    std::string name;
    std::uint64_t key = 0;
    std::string answer;  // the answer file it names, or empty
  };
  /// Where the answer stands, as its marker holds it.
  std::string AnswerPath() const;
  /// The entry's file `fileName` from the current directory (`fromHere`) or
  /// from the bulletins' directory.
  std::string EntryAnswerName(const std::string& fileName, bool fromHere) const;

  std::vector<PostedMarker> postedMarkers_;
  bool postsAnswer_ = false;
  std::uint64_t answerKey_ = 0;
  EntryAnswer entry_;
  std::string postedMarkerName_;  // the posted marker found for this answer, under either key
  Text answerFile_;
  bool keepAnswerFile_ = false;
  std::string markerName_;
  MarkerState markerState_ = MarkerState::None;
};

}  // namespace corvanto
