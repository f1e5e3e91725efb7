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
  // goes with a later replacement.
  std::vector<std::string> entries;
  CheckFileCall(files.List(WhereOf(directory), entries), StopPlace::ClearLeftovers);
  for (const std::string& entry : entries) {
    if (IsLeftoverOf(entry, fileName)) (void)files.Remove(directory + entry);
  }
  file_ = CreateUniqueFile(WhereOf(directory), fileName + ".", std::string(kReplacementSuffix),
                           temporary_);
  pending_ = true;
}

FileReplacement::~FileReplacement() { Abandon(); }

void FileReplacement::Commit() {
  FileServices& files = CurrentFileServices();
  CloseFileToDisk(file_);
  CheckFileCall(files.Rename(temporary_, target_), StopPlace::CommitReplacement);
  pending_ = false;
  SetStopCleanup(nullptr);
  // Reported, since the new name may not last a power cut; the new file stands.
  CheckFileCall(files.FlushDirectory(WhereOf(DirectoryPart(target_))), StopPlace::FlushReplacement);
}

void FileReplacement::Abandon() noexcept {
  file_ = TextFile();  // closed without writing what is pending
  if (pending_) (void)CurrentFileServices().Remove(temporary_);
  pending_ = false;
  SetStopCleanup(nullptr);
}

}  // namespace corvanto
