#include "bulletin/FileReplacement.h"

#include <vector>

#include "bulletin/BulletinNames.h"
#include "platform/Files.h"

namespace corvanto {

FileReplacement::FileReplacement(const std::string& name) {
  SetStopCleanup(this);
  FileServices& files = CurrentFileServices();
  CheckFileCall(files.FinalName(name, target_), StopPlace::CreateReplacement);
  const std::string directory = DirectoryPart(target_);
  const std::string fileName = target_.substr(directory.size());
  // A leftover does the new file no harm: one that cannot be deleted now
  // goes with a later replacement. A live replacement holds the lock of its
  // new file until it is renamed, so one whose lock is free is a killed
  // run's; another run's is left alone.
  std::vector<std::string> entries;
  CheckFileCall(files.List(WhereOf(directory), entries), StopPlace::ClearLeftovers);
  for (const std::string& entry : entries) {
    if (!IsLeftoverOf(entry, fileName)) continue;
    FileHandle held;
    if (files.Lock(directory + entry, 0, held) != FileFault::None) continue;
    (void)files.Remove(directory + entry);
    (void)files.Unlock(held);
  }
  file_ = CreateUniqueFile(WhereOf(directory), fileName + ".", std::string(kReplacementSuffix),
                           temporary_);
  pending_ = true;
  locked_ = files.Lock(temporary_, 0, temporaryLock_) == FileFault::None;
}

FileReplacement::~FileReplacement() { Abandon(); }

void FileReplacement::Commit() {
  FileServices& files = CurrentFileServices();
  CloseFileToDisk(file_);
  CheckFileCall(files.Rename(temporary_, target_), StopPlace::CommitReplacement);
  pending_ = false;
  ReleaseLock();
  SetStopCleanup(nullptr);
  // Reported, since the new name may not last a power cut; the new file stands.
  CheckFileCall(files.FlushDirectory(WhereOf(DirectoryPart(target_))), StopPlace::FlushReplacement);
}

void FileReplacement::Abandon() noexcept {
  file_ = TextFile();  // closed without writing what is pending
  if (pending_) (void)CurrentFileServices().Remove(temporary_);
  pending_ = false;
  ReleaseLock();
  SetStopCleanup(nullptr);
}

void FileReplacement::ReleaseLock() noexcept {
  if (locked_) (void)CurrentFileServices().Unlock(temporaryLock_);
  locked_ = false;
}

}  // namespace corvanto
