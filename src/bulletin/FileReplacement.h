#pragma once

#include <string>

#include "textio/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {

/// One file beside the bulletins (a page made of one, say) replaced as a
/// commit replaces a bulletin, so that a reader finds the old file or the
/// new one, never a part: the new one is written in full to a temporary
/// file beside it, named as a commit names its own, put on the disk and
/// renamed over it; the directory is put on the disk last. A file that is a
/// symbolic link is replaced where the link points, and keeps its
/// permission bits. Until the commit a failure stop, or the destructor,
/// deletes the temporary file and leaves the old one as it was.
///
/// It is the failure stop's one cleanup while it lives: never inside a
/// BulletinCommit.
class FileReplacement final : public StopCleanup {
 public:
  /// Deletes what a killed replacement of `name` (a DOS name) left beside
  /// it (a file whose lock another replacement holds is a live one's and
  /// stays), then creates the temporary file and holds its lock. A missing
  /// directory stops the run with "Path not found".
  explicit FileReplacement(const std::string& name);
  ~FileReplacement() override;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// The new file, open for writing.
  TextFile& file() { return file_; }
  /// Puts the new file on the disk and renames it over the old one, then
  /// puts the directory on the disk.
  void Commit();

  /// Deletes the new file; the old one stays. What the failure stop calls.
  void Abandon() noexcept override;

 private:
  void ReleaseLock() noexcept;

  std::string target_;     // the file replaced: the name, or where its link points
  std::string temporary_;  // where the new one is written meanwhile
  TextFile file_;
  bool pending_ = false;      // the temporary file stands and is not renamed yet
  FileHandle temporaryLock_;  // held on the temporary file while it stands
  bool locked_ = false;
};

}  // namespace corvanto
