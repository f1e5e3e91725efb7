#include "textio/Replacement.h"

#include <string>
#include <vector>

#include "door/StopRun.h"
#include "platform/Files.h"
#include "textio/OpenTextFile.h"

namespace corvanto {
namespace {

constexpr int kLockWaitSeconds = 30;
constexpr std::size_t kTailLength = 16;
const std::string kTemporarySuffix = ".TMP";
const std::string kAsideSuffix = ".OLD";

struct Replacement {
  std::string target;     // the bulletin it replaces
  std::string temporary;  // where it is written meanwhile
  bool ready = false;     // closed complete and on the disk
  bool renamed = false;
};

std::vector<Replacement> replacements;
std::string asideName;  // the first bulletin's old content while the others are renamed
bool asideKept = false;

bool lockHeld = false;
FileHandle lockHandle;

// The directory part of a DOS name, with its final separator: "" for a
// plain name.
std::string DirectoryPart(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  return separator == std::string::npos ? "" : name.substr(0, separator + 1);
}

std::string WithSuffix(const std::string& temporary, const std::string& suffix) {
  return temporary.substr(0, temporary.size() - kTemporarySuffix.size()) + suffix;
}

void ForgetReplacements() {
  replacements.clear();
  asideName.clear();
  asideKept = false;
}

// True for a name that a replacement or a kept-aside bulletin of `prefix`
// had: prefix + ".ANS." or ".ASC.", sixteen hex digits, ".TMP" or ".OLD".
bool IsLeftoverName(std::string_view name, std::string_view prefix) {
  const std::size_t length = prefix.size() + 5 + kTailLength + 4;
  if (name.size() != length) return false;
  if (!SameDosName(name.substr(0, prefix.size()), prefix)) return false;
  const std::string_view extension = name.substr(prefix.size(), 5);
  if (!SameDosName(extension, ".ANS.") && !SameDosName(extension, ".ASC.")) {
    return false;
  }
  for (char digit : name.substr(prefix.size() + 5, kTailLength)) {
    const bool hex = (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F');
    if (!hex) return false;
  }
  const std::string_view suffix = name.substr(length - 4);
  return SameDosName(suffix, kTemporarySuffix) || SameDosName(suffix, kAsideSuffix);
}

}  // namespace

void MarkReplacementReady(std::size_t index) { replacements[index].ready = true; }

TextFile OpenReplacement(const Text& name) {
  FileServices& files = CurrentFileServices();
  // A bulletin that is a link to a file elsewhere is replaced there, so the
  // link goes on showing the news.
  std::string target;
  if (const FileFault fault = files.FinalName(name.bytes(), target); fault != FileFault::None) {
    StopRun(FileFaultMessage(fault), StopPlace::CreateReplacement);
  }
  const std::string directory = DirectoryPart(target);
  auto open = std::make_unique<OpenTextFile>();
  std::string temporary;
  const FileFault fault = files.CreateUnique(directory.empty() ? ".\\" : directory,
                                             target.substr(directory.size()) + ".",
                                             kTemporarySuffix, open->handle, temporary);
  if (fault != FileFault::None) StopRun(FileFaultMessage(fault), StopPlace::CreateReplacement);
  open->replacement = true;
  open->replacementIndex = replacements.size();
  replacements.push_back(Replacement{target, temporary});
  return AdoptOpenFile(std::move(open));
}

void CommitReplacements() {
  FileServices& files = CurrentFileServices();
  if (replacements.size() > 1) {
    // Keep the first bulletin's old content at hand until the last rename,
    // so that a failed rename can put it back.
    Replacement& first = replacements.front();
    FileStatus status;
    const FileFault probed = files.Status(first.target, status);
    if (probed != FileFault::None) StopRun(FileFaultMessage(probed), StopPlace::CommitReplacement);
    if (status.kind == EntryKind::File) {
      asideName = WithSuffix(first.temporary, kAsideSuffix);
      const FileFault fault = files.KeepCopy(first.target, asideName);
      if (fault != FileFault::None) StopRun(FileFaultMessage(fault), StopPlace::CommitReplacement);
      asideKept = true;
    }
  }
  for (Replacement& replacement : replacements) {
    const FileFault fault = files.Rename(replacement.temporary, replacement.target);
    if (fault != FileFault::None) StopRun(FileFaultMessage(fault), StopPlace::CommitReplacement);
    replacement.renamed = true;
  }
  // Every bulletin is new now: the old content is no longer needed.
  if (asideKept) {
    asideKept = false;
    (void)files.Remove(asideName);
  }
  std::vector<std::string> directories;
  for (const Replacement& replacement : replacements) {
    const std::string directory = DirectoryPart(replacement.target);
    bool seen = false;
    for (const std::string& other : directories) seen = seen || other == directory;
    if (!seen) directories.push_back(directory);
  }
  ForgetReplacements();
  for (const std::string& directory : directories) {
    const FileFault fault = files.FlushDirectory(directory.empty() ? ".\\" : directory);
    if (fault != FileFault::None) StopRun(FileFaultMessage(fault), StopPlace::FlushReplacement);
  }
}

void AbandonReplacements() {
  FileServices& files = CurrentFileServices();
  bool anyRenamed = false;
  for (const Replacement& replacement : replacements) anyRenamed |= replacement.renamed;
  if (asideKept && anyRenamed) {
    // A later rename failed: the first bulletin goes back to its old content.
    if (files.Rename(asideName, replacements.front().target) == FileFault::None) {
      asideKept = false;
    }
  }
  if (asideKept) (void)files.Remove(asideName);
  for (const Replacement& replacement : replacements) {
    if (!replacement.renamed) (void)files.Remove(replacement.temporary);
  }
  ForgetReplacements();
}

void HoldBulletinLock(const Text& name) {
  if (lockHeld) return;
  const FileFault fault = CurrentFileServices().Lock(name.bytes(), kLockWaitSeconds, lockHandle);
  if (fault != FileFault::None) StopRun(FileFaultMessage(fault), StopPlace::LockBulletins);
  lockHeld = true;
}

void ReleaseBulletinLock() {
  if (!lockHeld) return;
  lockHeld = false;
  (void)CurrentFileServices().Unlock(lockHandle);
}

void RemoveLeftoverReplacements(const Text& bulletinStem) {
  // The stem may hold separators of its own (a prefix such as X\NEWS): the
  // leftovers stand beside the bulletins, in the stem's own directory.
  const std::string directory = DirectoryPart(bulletinStem.bytes());
  const std::string prefix = bulletinStem.bytes().substr(directory.size());
  FileServices& files = CurrentFileServices();
  std::vector<std::string> names;
  const std::string where = directory.empty() ? ".\\" : directory;
  const FileFault fault = files.List(where, names);
  if (fault != FileFault::None) StopRun(FileFaultMessage(fault), StopPlace::ClearLeftovers);
  for (const std::string& name : names) {
    if (!IsLeftoverName(name, prefix)) continue;
    const FileFault removed = files.Remove(directory + name);
    if (removed != FileFault::None && removed != FileFault::FileNotFound) {
      StopRun(FileFaultMessage(removed), StopPlace::ClearLeftovers);
    }
  }
}

}  // namespace corvanto
