/*
 * Keeps dated copies of a board's bulletin pair beside the bulletins and drops the oldest ones.
 * The file names carry all the state: each call lists the directory again and rebuilds the pairs
 * from the names it finds. A commit reads the keep count first, has the current pair copied before
 * its renames, and prunes after them. Faults met while copying go through CheckFileCall, whereas
 * pruning and the first-time set-up swallow theirs.
 */
#include "bulletin/BulletinBackups.h"

#include <algorithm>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "textio/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr std::string_view kSettingSuffix = ".BAK";
constexpr std::string_view kSettingWord = "keep ";
constexpr std::size_t kTimeLength = 15;  // YYYYMMDD-HHMMSS

bool AllDigits(std::string_view text) {
  // all_of holds for an empty range, so the emptiness test is what rejects "keep " without a
  // number and a version that ends in a bare dot.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The version in `entry` when it names a kept file of `settingFile` (the
// setting's name without directory) with `extension`; "" otherwise.
std::string VersionIn(std::string_view entry, std::string_view settingFile,
                      std::string_view extension) {
  const std::size_t front = settingFile.size() + 1;
  // This length check comes first because the substr calls and fixed indexes below rely on it;
  // front counts the setting's name and the dot after it.
  if (entry.size() < front + kTimeLength + extension.size()) return "";
  if (!SameDosName(entry.substr(0, settingFile.size()), settingFile) ||
      entry[settingFile.size()] != '.') {
    return "";
  }
  if (!SameDosName(entry.substr(entry.size() - extension.size()), extension)) return "";
  const std::string_view version = entry.substr(front, entry.size() - front - extension.size());
  if (version.size() < kTimeLength || !AllDigits(version.substr(0, 8)) || version[8] != '-' ||
      !AllDigits(version.substr(9, 6))) {
    return "";
  }
  // A count suffix is a dot and one to five digits, so "20240131-120000.12" passes while six
  // digits after the dot do not. The cap also keeps the number within what std::stol can hold in
  // Earlier.
  if (version.size() > kTimeLength &&
      (version[kTimeLength] != '.' || !AllDigits(version.substr(kTimeLength + 1)) ||
       version.size() > kTimeLength + 6)) {
    return "";
  }
  return std::string(version);
}

// Versions in the order they were made: by time, then by their count.
bool Earlier(const std::string& first, const std::string& second) {
  // A version without a suffix counts as 1 and so sorts before ".2". Comparing numbers puts ".10"
  // after ".2", which comparing text would not.
  const auto countOf = [](const std::string& version) {
    return version.size() > kTimeLength ? std::stol(version.substr(kTimeLength + 1)) : 1L;
  };
  // The time part has a fixed width with the year first, so plain text order is time order.
  const int time = first.compare(0, kTimeLength, second, 0, kTimeLength);
  if (time != 0) return time < 0;
  return countOf(first) < countOf(second);
}

std::string NowVersion() { return StampText(LocalTimeNow()); }

}  // namespace

Text BackupSettingName(const BulletinNames& names) { return names.stem + Text(kSettingSuffix); }

int BackupKeepCount(const BulletinNames& names) {
  const Text setting = BackupSettingName(names);
  FileStatus status;
  CheckFileCall(CurrentFileServices().Status(setting.bytes(), status), StopPlace::KeepBackup,
                setting.view());
  if (status.kind != EntryKind::File) return 0;
  TextFile file = OpenInput(setting);
  std::string line;
  // An empty setting file leaves line empty, which fails the prefix test below and yields the
  // default count: backups stay on.
  if (!AtEnd(file)) ReadLongLine(file, line);
  CloseFile(file);
  if (!line.starts_with(kSettingWord)) return kDefaultBackupCount;
  const std::string count = line.substr(kSettingWord.size());
  // At most six digits reach std::stoi, so it cannot overflow; "keep 1000000" falls back to 10, as
  // does a count followed by a blank.
  if (!AllDigits(count) || count.size() > 6) return kDefaultBackupCount;
  const int keep = std::stoi(count);
  // "keep 0" gives the default as well; only the absence of a setting file turns backups off.
  return keep > 0 ? keep : kDefaultBackupCount;
}

namespace {

// The kept pairs, oldest first, or the fault that kept the directory from
// being listed.
FileFault ListKept(const BulletinNames& names, std::vector<BackupVersion>& versions) {
  const std::string setting = BackupSettingName(names).bytes();
  const std::string directory = DirectoryPart(setting);
  const std::string settingFile = setting.substr(directory.size());
  std::vector<std::string> entries;
  if (const FileFault fault = CurrentFileServices().List(WhereOf(directory), entries);
      fault != FileFault::None) {
    return fault;
  }
  versions.clear();
  for (const std::string& entry : entries) {
    for (const Bulletin bulletin : {Bulletin::Ansi, Bulletin::Ascii}) {
      const std::string version = VersionIn(entry, settingFile, ExtensionOf(bulletin));
      if (version.empty()) continue;
      // The two halves of a pair arrive as separate entries in whatever order the listing gives,
      // and are joined by their equal version text.
      auto found = std::find_if(versions.begin(), versions.end(),
                                [&](const BackupVersion& kept) { return kept.version == version; });
      if (found == versions.end()) {
        versions.push_back(BackupVersion{version, "", ""});
        // push_back may move the vector's storage, so the iterator is taken afresh.
        found = versions.end() - 1;
      }
      (bulletin == Bulletin::Ansi ? found->ansi : found->ascii) = directory + entry;
    }
  }
  // PruneBackups deletes from the front and depends on this order.
  std::sort(versions.begin(), versions.end(), [](const BackupVersion& a, const BackupVersion& b) {
    return Earlier(a.version, b.version);
  });
  return FileFault::None;
}

}  // namespace

std::vector<BackupVersion> ListBackups(const BulletinNames& names) {
  std::vector<BackupVersion> versions;
  CheckFileCall(ListKept(names, versions), StopPlace::KeepBackup, BackupSettingName(names).view());
  return versions;
}

void KeepBackup(const BulletinNames& names, const std::array<std::string, 2>& targets,
                std::vector<std::string>& made) {
  const std::vector<BackupVersion> kept = ListBackups(names);
  const std::string now = NowVersion();
  std::string version = now;
  // The first name tried has no suffix, so the first clash gives ".2"; with the plain time and
  // ".2" both taken, the pair becomes ".3". Either half of a kept pair is enough to make its
  // version taken.
  for (int count = 2;; ++count) {
    const bool taken = std::any_of(kept.begin(), kept.end(), [&](const BackupVersion& other) {
      return SameDosName(other.version, version);
    });
    if (!taken) break;
    version = now + "." + std::to_string(count);
  }
  const std::string stem = BackupSettingName(names).bytes() + "." + version;
  FileServices& files = CurrentFileServices();
  for (std::size_t index = 0; index < targets.size(); ++index) {
    FileStatus status;
    CheckFileCall(files.Status(targets[index], status), StopPlace::KeepBackup, targets[index]);
    // A missing bulletin leaves its half out; if both are missing, no version comes into being.
    if (status.kind != EntryKind::File) continue;
    const std::string name =
        stem + std::string(ExtensionOf(index == 0 ? Bulletin::Ansi : Bulletin::Ascii));
    CheckFileCall(files.KeepCopy(targets[index], name), StopPlace::KeepBackup, name);
    // Recorded only once the copy exists, and before the next target is tried, so if the second
    // copy fails the first can still be removed.
    made.push_back(name);
  }
}

void PruneBackups(const BulletinNames& names, int keep) {
  // The new pair is in place by now: nothing here may fail the commit.
  std::vector<BackupVersion> kept;
  if (ListKept(names, kept) != FileFault::None) return;
  FileServices& files = CurrentFileServices();
  // Adding keep to the index avoids the unsigned wrap that size minus keep would give when fewer
  // pairs exist. With 12 kept and keep 10, indexes 0 and 1 go; with 3 kept, none do.
  for (std::size_t index = 0; index + static_cast<std::size_t>(keep) < kept.size(); ++index) {
    for (const std::string* name : {&kept[index].ansi, &kept[index].ascii}) {
      if (!name->empty()) (void)files.Remove(*name);
    }
  }
}

bool TurnBackupsOnForNewBoard(const BulletinNames& names) {
  FileServices& files = CurrentFileServices();
  const std::string setting = BackupSettingName(names).bytes();
  for (const std::string& name : {names.ansi.bytes(), names.ascii.bytes(), setting}) {
    FileStatus status;
    // A status that cannot be read counts like an existing file: the board is not taken for new
    // and nothing is written.
    if (files.LinkStatus(name, status) != FileFault::None || status.kind != EntryKind::Missing) {
      return false;
    }
  }
  const std::string directory = DirectoryPart(setting);
  FileHandle handle;
  std::string temporary;
  // The temporary is created in the setting's own directory, so the rename below stays within one
  // directory.
  FileFault fault = files.CreateUnique(WhereOf(directory), setting.substr(directory.size()) + ".",
                                       std::string(kReplacementSuffix), handle, temporary);
  if (fault != FileFault::None) return false;
  const std::string line = std::string(kSettingWord) + std::to_string(kDefaultBackupCount) + "\r\n";
  fault = files.Write(handle, line.data(), line.size());
  if (fault == FileFault::None) fault = files.FlushToDisk(handle);
  // The handle is closed even after a failed write or flush, and the earlier fault wins over the
  // one from closing. The rename runs only when every step before it succeeded, so a partly
  // written setting never takes the real name.
  const FileFault closed = files.Close(handle);
  if (fault == FileFault::None) fault = closed;
  if (fault == FileFault::None) fault = files.Rename(temporary, setting);
  if (fault != FileFault::None) (void)files.Remove(temporary);
  // The setting is already in place here, so a failed directory flush does not change the result.
  if (fault == FileFault::None) (void)files.FlushDirectory(WhereOf(directory));
  return fault == FileFault::None;
}

}  // namespace corvanto
