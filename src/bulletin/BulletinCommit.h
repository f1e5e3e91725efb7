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

/// One rebuild of a board's two bulletins, from the lock to the last rename.
/// It owns the lock, the new bulletins being written and the old one kept
/// aside, so that a failure at any point leaves both bulletins as they were:
/// the failure stop and the destructor abandon what is not committed.
///
/// The order on the disk: each new bulletin is written to a temporary file
/// beside the one it replaces (beside the file a symbolic link points to),
/// put on the disk, and only then renamed over it, the ANSI one first; the
/// old ANSI bulletin is kept aside until the last rename has succeeded, and a
/// failed rename puts it back; the directory is put on the disk last.
///
/// While the sysop has turned backups on (bulletin/BulletinBackups.h), the
/// pair as it stands is kept as a backup before the first rename, and the
/// oldest pairs past the count go once the new pair is in place.
class BulletinCommit final : public StopCleanup {
 public:
  /// Takes the lock `names.lock` (created when missing, never deleted),
  /// waiting up to 30 seconds for another run: "Permission denied" after
  /// that. Then deletes what a killed run left beside both bulletins and
  /// beside the files their links point to.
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
  /// Puts every new bulletin on the disk and renames it over the old one,
  /// then the directory; lets the lock go. Either all are new or, after a
  /// failure, all as they were.
  void Commit();
  /// How many bytes the last Commit put in place as the new `bulletin`; -1
  /// when it replaced none.
  std::int64_t CommittedBytes(Bulletin bulletin) const;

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

  void ClearLeftovers();
  void ReleaseLock() noexcept;

  BulletinNames names_;
  std::array<std::string, 2> targets_;  // the final name of each bulletin
  std::array<Replacement, 2> replacements_;
  std::string asideName_;  // the old ANSI bulletin while the ASCII one is renamed
  bool asideKept_ = false;
  FileHandle lockHandle_;
  bool lockHeld_ = false;
  std::vector<std::string> backupMade_;  // the pair kept by this commit, until it is done
  std::array<std::int64_t, 2> committedBytes_{-1, -1};
};

}  // namespace corvanto
