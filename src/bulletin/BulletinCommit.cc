#include "bulletin/BulletinCommit.h"

#include <algorithm>
#include <vector>

#include "bulletin/BulletinBackups.h"
#include "bulletin/CommitMarkers.h"
#include "platform/Clock.h"
#include "platform/WorkDirectory.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// The answer file that a marker names (its content), or empty where it
// cannot be read or names nothing. A marker is never read through a link.
std::string AnswerOfMarker(const std::string& name) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  if (files.Open(name, FileMode::ReadNoLink, handle) != FileFault::None) return {};
  std::string answer(4096, '\0');
  std::size_t got = 0;
  const FileFault read = files.Read(handle, answer.data(), answer.size(), got);
  (void)files.Close(handle);
  if (read != FileFault::None || got == answer.size()) return {};
  answer.resize(got);
  return answer;
}

// True when the answer file `answer` is gone: its file or its whole
// directory.
bool AnswerGone(const std::string& answer) {
  FileStatus status;
  const FileFault looked = CurrentFileServices().Status(answer, status);
  return looked == FileFault::PathNotFound ||
         (looked == FileFault::None && status.kind == EntryKind::Missing);
}

// A marker's answer as this run reaches it: an answer of a waiting entry
// is named from the bulletins' directory `directory`, any other by its
// absolute name.
std::string FromMarkers(const std::string& answer, const std::string& directory) {
  const bool absolute =
      answer[0] == '/' || answer[0] == '\\' || (answer.size() > 1 && answer[1] == ':');
  return absolute ? answer : directory + answer;
}

void RemoveMarker(const std::string& name) {
  const FileFault removed = CurrentFileServices().Remove(name);
  if (removed != FileFault::FileNotFound) CheckFileCall(removed, StopPlace::SettleMarkers, name);
}

std::size_t IndexOf(Bulletin bulletin) { return bulletin == Bulletin::Ansi ? 0 : 1; }

// The directories that hold `names`, each once.
std::vector<std::string> DirectoriesOf(const std::vector<std::string>& names) {
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    const std::string directory = WhereOf(DirectoryPart(name));
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
  }
  return directories;
}

}  // namespace

namespace {

void LogLockWait(const std::string& notice) { LogLine(notice); }

LockWaitNotice lockWaitNotice = &LogLockWait;

}  // namespace

std::string LockHeldNotice(const BulletinNames& names) {
  const std::string& lock = names.lock.bytes();
  const std::string file = lock.substr(DirectoryPart(lock).size());
  FileStatus status;
  std::string since;
  if (CurrentFileServices().Status(lock, status) == FileFault::None &&
      status.kind == EntryKind::File && status.modified > 0) {
    // "YYYY-MM-DD HH:MM:SS": the time of day tells it on the day it is read.
    since = " since " + TimeText(LocalTimeOfModified(status.modified)).substr(11);
  }
  return "another node holds " + file + since + "; waiting";
}

void SetLockWaitNotice(LockWaitNotice notice) {
  lockWaitNotice = notice != nullptr ? notice : &LogLockWait;
}

FileFault TakeBoardLock(const BulletinNames& names, FileHandle& handle) {
  FileServices& files = CurrentFileServices();
  FileFault fault = files.Lock(names.lock.bytes(), 0, handle);
  if (fault == FileFault::PermissionDenied && WaitLimitSeconds() > 0) {
    lockWaitNotice(LockHeldNotice(names));
    fault = files.Lock(names.lock.bytes(), WaitLimitSeconds(), handle);
  }
  if (fault == FileFault::None) files.StampLock(handle);
  return fault;
}

BulletinCommit::BulletinCommit(const BulletinNames& names) : names_(names) {
  SetStopCleanup(this);
  const std::int64_t asked = SteadyMilliseconds();
  CheckFileCall(TakeBoardLock(names_, lockHandle_), StopPlace::LockBulletins, names_.lock.view());
  lockWaitMilliseconds_ = SteadyMilliseconds() - asked;
  lockHeld_ = true;
  // A bulletin that is a link to a file elsewhere is replaced there, so the
  // link goes on showing the news.
  for (const Bulletin bulletin : {Bulletin::Ansi, Bulletin::Ascii}) {
    CheckFileCall(
        CurrentFileServices().FinalName(names_.Of(bulletin).bytes(), targets_[IndexOf(bulletin)]),
        StopPlace::CreateReplacement, names_.Of(bulletin).view());
  }
  SettleMarkers(ClearLeftovers());
}

BulletinCommit::~BulletinCommit() { Abandon(); }

namespace {

// The leftovers of killed runs beside both bulletins and beside the files
// their links point to; `bulletinEntries` gets every entry of the
// bulletins' own directory.
std::vector<std::string> FindLeftovers(const BulletinNames& names,
                                       const std::array<std::string, 2>& targets,
                                       std::vector<std::string>& bulletinEntries) {
  // A killed run leaves its files beside what it replaces: beside the
  // bulletin, or beside the file that the bulletin's link points to.
  struct Place {
    std::string directory;
    std::vector<std::string> fileNames;
  };
  std::vector<Place> places;  // the bulletins' own directory first
  auto add = [&](const std::string& name) {
    const std::string directory = DirectoryPart(name);
    const std::string fileName = name.substr(directory.size());
    for (Place& place : places) {
      if (place.directory != directory) continue;
      place.fileNames.push_back(fileName);
      return;
    }
    places.push_back(Place{directory, {fileName}});
  };
  for (const Bulletin bulletin : {Bulletin::Ansi, Bulletin::Ascii}) {
    add(names.Of(bulletin).bytes());
    const std::string& target = targets[IndexOf(bulletin)];
    if (target != names.Of(bulletin).bytes()) add(target);
  }
  std::vector<std::string> leftovers;
  for (const Place& place : places) {
    std::vector<std::string> entries;
    CheckFileCall(CurrentFileServices().List(WhereOf(place.directory), entries),
                  StopPlace::ClearLeftovers, WhereOf(place.directory));
    for (const std::string& entry : entries) {
      bool leftover = false;
      for (const std::string& fileName : place.fileNames) {
        leftover = leftover || IsLeftoverOf(entry, fileName);
      }
      if (leftover) leftovers.push_back(place.directory + entry);
    }
    if (&place == &places.front()) bulletinEntries = std::move(entries);
  }
  return leftovers;
}

}  // namespace

std::vector<std::string> BulletinCommit::ClearLeftovers() {
  FileServices& files = CurrentFileServices();
  std::vector<std::string> bulletinEntries;
  const std::vector<std::string> leftovers = FindLeftovers(names_, targets_, bulletinEntries);
  // A run killed between its two renames left the ANSI bulletin new and the
  // ASCII one old: its old ANSI bulletin kept aside and its new ASCII one not
  // yet renamed. Its article is still waiting, so the pair goes back to the
  // old one, which the article is then posted into once.
  const auto leftoverOf = [&](Bulletin bulletin, std::string_view suffix) -> const std::string* {
    const std::string& target = targets_[IndexOf(bulletin)];
    const std::string directory = DirectoryPart(target);
    for (const std::string& leftover : leftovers) {
      if (DirectoryPart(leftover) != directory) continue;
      const std::string_view entry = std::string_view(leftover).substr(directory.size());
      if (IsLeftoverOf(entry, target.substr(directory.size())) &&
          SameDosName(entry.substr(entry.size() - suffix.size()), suffix)) {
        return &leftover;
      }
    }
    return nullptr;
  };
  if (const std::string* found = leftoverOf(Bulletin::Ansi, kAsideSuffix);
      found && leftoverOf(Bulletin::Ascii, kReplacementSuffix)) {
    PutBackAside(*found);
  }
  for (const std::string& leftover : leftovers) {
    const FileFault removed = files.Remove(leftover);
    if (removed != FileFault::FileNotFound) {
      CheckFileCall(removed, StopPlace::ClearLeftovers, leftover);
    }
  }
  return bulletinEntries;
}

void BulletinCommit::SettleMarkers(const std::vector<std::string>& entries) {
  FileServices& files = CurrentFileServices();
  const std::string directory = DirectoryPart(names_.stem.bytes());
  const std::string stemFileName = names_.stem.bytes().substr(directory.size());
  std::array<FileStatus, 2> now;
  bool looked = false;
  for (const std::string& entry : entries) {
    CommitMarker marker;
    if (!ReadCommitMarker(entry, stemFileName, marker)) continue;
    if (marker.posted) {
      KeepPostedMarker(directory + entry, marker.key);
      continue;
    }
    // A killed commit's marker: the bulletins stand as it named them only
    // when its renames were done.
    for (std::size_t index = 0; !looked && index < now.size(); ++index) {
      CheckFileCall(files.Status(targets_[index], now[index]), StopPlace::SettleMarkers,
                    targets_[index]);
    }
    looked = true;
    const bool happened =
        StandsAs(now[0], marker.identities[0]) && StandsAs(now[1], marker.identities[1]);
    if (happened) {
      const FileFault renamed =
          files.Rename(directory + entry, PostedMarkerName(names_.stem.bytes(), marker.key));
      if (renamed == FileFault::FileNotFound) continue;  // gone meanwhile: nothing to settle
      CheckFileCall(renamed, StopPlace::SettleMarkers, directory + entry);
      KeepPostedMarker(PostedMarkerName(names_.stem.bytes(), marker.key), marker.key);
    } else {
      const FileFault removed = files.Remove(directory + entry);
      if (removed != FileFault::FileNotFound) {
        CheckFileCall(removed, StopPlace::SettleMarkers, directory + entry);
      }
    }
  }
}

void BulletinCommit::PostsAnswer(std::uint64_t key, const Text& fileName, bool keepFile,
                                 const EntryAnswer& entry) {
  postsAnswer_ = true;
  answerKey_ = key;
  answerFile_ = fileName;
  keepAnswerFile_ = keepFile;
  entry_ = entry;
  // Only an entry that stands in this board's own waiting room is named from
  // the bulletins' directory.
  FileStatus here;
  if (!entry_.entryName.empty() &&
      (CurrentFileServices().Status(EntryAnswerName(fileName.bytes(), true), here) !=
           FileFault::None ||
       here.kind != EntryKind::File)) {
    entry_ = EntryAnswer{};
  }
  const bool former = !entry_.entryName.empty() && entry_.formerKey != key;
  // A posted marker that names this very answer file under another key was
  // left by a run killed after it used its answer up: the host has written
  // a new one there since, so nothing will ask for the old one again.
  const std::string answer = AnswerPath();
  for (const PostedMarker& marker : postedMarkers_) {
    const bool ours = marker.key == key || (former && marker.key == entry_.formerKey);
    if (ours && postedMarkerName_.empty()) postedMarkerName_ = marker.name;
    if (!ours && marker.answer == answer) RemoveMarker(marker.name);
  }
  if (AnswerAlreadyPosted()) {
    markerName_ = postedMarkerName_;
    markerState_ = MarkerState::Committed;
  }
}

bool BulletinCommit::AnswerAlreadyPosted() const {
  return postsAnswer_ && !postedMarkerName_.empty();
}

void BulletinCommit::PutBackAside(const std::string& aside) {
  FileServices& files = CurrentFileServices();
  const std::string& target = targets_[IndexOf(Bulletin::Ansi)];
  FileStatus status;
  CheckFileCall(files.Status(aside, status), StopPlace::ClearLeftovers, aside);
  // Gone already, or no file: nothing of a killed commit to put back.
  if (status.kind != EntryKind::File) return;
  if (status.length == 0) {
    // An empty aside stands for no ANSI bulletin at all (an empty one is
    // none to the door either): the new one goes.
    const FileFault removed = files.Remove(target);
    if (removed != FileFault::FileNotFound) {
      CheckFileCall(removed, StopPlace::ClearLeftovers, target);
    }
    return;
  }
  // Where the aside is still a second name of the bulletin (the kill came
  // before the first rename), the rename leaves both: the aside goes after.
  const FileFault renamed = files.Rename(aside, target);
  if (renamed != FileFault::FileNotFound) CheckFileCall(renamed, StopPlace::ClearLeftovers, target);
}

TextFile& BulletinCommit::Replace(Bulletin bulletin) {
  Replacement& replacement = replacements_[IndexOf(bulletin)];
  replacement.target = targets_[IndexOf(bulletin)];
  const std::string directory = DirectoryPart(replacement.target);
  replacement.file =
      CreateUniqueFile(WhereOf(directory), replacement.target.substr(directory.size()) + ".",
                       std::string(kReplacementSuffix), replacement.temporary);
  replacement.opened = true;
  return replacement.file;
}

void BulletinCommit::Finish(Bulletin bulletin) {
  StartFlushToDisk(replacements_[IndexOf(bulletin)].file);
}

void BulletinCommit::Commit() {
  FileServices& files = CurrentFileServices();
  std::vector<Replacement*> made;
  for (Replacement& replacement : replacements_) {
    if (replacement.opened) made.push_back(&replacement);
  }
  // Every new bulletin is whole on the disk before any old one goes.
  std::array<std::int64_t, 2> lengths{-1, -1};
  for (Replacement* replacement : made) {
    lengths[static_cast<std::size_t>(replacement - replacements_.data())] =
        FileLength(replacement->file);
    CloseFileToDisk(replacement->file);
  }
  // The sysop's backups: the pair as it stands is kept before anything goes.
  const int keepBackups = made.empty() ? 0 : BackupKeepCount(names_);
  if (keepBackups > 0) KeepBackup(names_, targets_, backupMade_);
  if (postsAnswer_ && !AnswerAlreadyPosted() && !made.empty()) MarkCommit();
  if (made.size() > 1) KeepAside(*made.front());
  for (Replacement* replacement : made) {
    CheckFileCall(files.Rename(replacement->temporary, replacement->target),
                  StopPlace::CommitReplacement, replacement->target);
    replacement->renamed = true;
  }
  if (markerState_ == MarkerState::Pending) markerState_ = MarkerState::Committed;
  // Every bulletin is new now: the old content is no longer needed, and a
  // failure to delete it leaves a file that the next run clears.
  if (asideKept_) {
    asideKept_ = false;
    asideMarksNone_ = false;
    (void)files.Remove(asideName_);
  }
  std::vector<std::string> changed;
  for (const Replacement* replacement : made) changed.push_back(replacement->target);
  // The marker goes to the disk with the renames: in the one flush of the
  // bulletins' directory where no link takes them elsewhere.
  if (markerState_ == MarkerState::Committed && !made.empty()) changed.push_back(markerName_);
  const std::vector<std::string> directories = DirectoriesOf(changed);
  for (Replacement& replacement : replacements_) replacement = Replacement{};
  backupMade_.clear();
  if (keepBackups > 0) PruneBackups(names_, keepBackups);
  for (const std::string& directory : directories) {
    CheckFileCall(files.FlushDirectory(directory), StopPlace::FlushReplacement, directory);
  }
  committedBytes_ = lengths;
  // A commit that posts an answer holds the lock until the answer is used up.
  if (postsAnswer_) return;
  ReleaseLock();
  SetStopCleanup(nullptr);
}

void BulletinCommit::KeepAside(const Replacement& first) {
  // The first bulletin's old content stays at hand until the last rename,
  // so that a failed rename can put it back.
  FileServices& files = CurrentFileServices();
  FileStatus status;
  CheckFileCall(files.Status(first.target, status), StopPlace::CommitReplacement, first.target);
  const std::string& temporary = first.temporary;
  asideName_ =
      temporary.substr(0, temporary.size() - kReplacementSuffix.size()) + std::string(kAsideSuffix);
  if (status.kind == EntryKind::File) {
    CheckFileCall(files.KeepCopy(first.target, asideName_), StopPlace::CommitReplacement,
                  asideName_);
    asideKept_ = true;
  } else if (status.kind == EntryKind::Missing) {
    // Nothing stands there yet: an empty aside says so, so that a run
    // killed between the renames is put back to no ANSI bulletin.
    FileHandle handle;
    CheckFileCall(files.Open(asideName_, FileMode::Write, handle), StopPlace::CommitReplacement,
                  asideName_);
    asideKept_ = true;
    asideMarksNone_ = true;
    CheckFileCall(files.Close(handle), StopPlace::CommitReplacement, asideName_);
  }
}

std::int64_t BulletinCommit::CommittedBytes(Bulletin bulletin) const {
  return committedBytes_[IndexOf(bulletin)];
}

void BulletinCommit::MarkCommit() {
  FileServices& files = CurrentFileServices();
  // The identities are those of the new files as they are on the disk; a
  // rename keeps them. Where every new bulletin would look like the old one
  // it replaces (the same length, changed within the clock's one tick), the
  // marker could not tell a commit that happened from one that did not:
  // none is made, and a kill after the renames posts the article again.
  std::array<BulletinIdentity, 2> identities;
  bool told = false;
  for (std::size_t index = 0; index < replacements_.size(); ++index) {
    const Replacement& replacement = replacements_[index];
    if (!replacement.opened) continue;
    FileStatus fresh, old;
    CheckFileCall(files.Status(replacement.temporary, fresh), StopPlace::MarkCommit,
                  replacement.temporary);
    CheckFileCall(files.Status(replacement.target, old), StopPlace::MarkCommit, replacement.target);
    identities[index] = IdentityOf(fresh);
    told = told || !StandsAs(old, identities[index]);
  }
  if (!told) return;
  markerName_ = PendingMarkerName(names_.stem.bytes(), answerKey_, identities);
  markerState_ = MarkerState::Pending;
  FileHandle handle;
  const FileFault created = files.Open(markerName_, FileMode::WriteNoLink, handle);
  if (created != FileFault::None) {
    markerState_ = MarkerState::None;
    CheckFileCall(created, StopPlace::MarkCommit, markerName_);
  }
  // Where the answer file stands, for the commit that later finds the
  // marker and its answer gone; only the name has to reach the disk.
  const std::string answer = AnswerPath();
  const FileFault written = files.Write(handle, answer.data(), answer.size());
  const FileFault closed = files.Close(handle);
  CheckFileCall(written, StopPlace::MarkCommit, markerName_);
  CheckFileCall(closed, StopPlace::MarkCommit, markerName_);
}

void BulletinCommit::KeepPostedMarker(const std::string& name, std::uint64_t key) {
  // Only a file is a marker: something else under a marker's name (a FIFO,
  // a directory) was not made by a commit and says nothing of the answer.
  FileStatus status;
  if (CurrentFileServices().Status(name, status) == FileFault::None &&
      (status.kind == EntryKind::Directory || status.kind == EntryKind::Other)) {
    LogLine(ShownFileName(name) + ": not a file, so not a commit's marker; left as it is");
    return;
  }
  // A posted marker whose answer is gone has done its work: a run killed
  // after it deleted the answer left it, and nothing will ask for it again.
  const std::string answer = AnswerOfMarker(name);
  if (!answer.empty() && AnswerGone(FromMarkers(answer, DirectoryPart(names_.stem.bytes())))) {
    RemoveMarker(name);
    return;
  }
  postedMarkers_.push_back(PostedMarker{name, key, answer});
}

std::string BulletinCommit::EntryAnswerName(const std::string& fileName, bool fromHere) const {
  // The room is the stem's own name with its extension, beside the markers.
  const std::string directory = DirectoryPart(names_.stem.bytes());
  const std::string room = names_.waiting.bytes().substr(fromHere ? 0 : directory.size());
  return room + "\\" + entry_.entryName + "\\" + fileName;
}

std::string BulletinCommit::AnswerPath() const {
  if (!entry_.entryName.empty()) return EntryAnswerName(answerFile_.bytes(), false);
  return CurrentDirectory() + "\\" + answerFile_.bytes();
}

void BulletinCommit::UseUpAnswer() {
  if (postsAnswer_) {
    // Only now that the bulletins hold the article for good may its answer
    // file go; a failure here leaves the marker, which tells the next commit.
    if (!keepAnswerFile_) DeleteFile(answerFile_);
    if (markerState_ == MarkerState::Committed) {
      // A marker that cannot go now stays as a posted one: tiny, and listed
      // for the sysop.
      (void)CurrentFileServices().Remove(markerName_);
    }
    markerState_ = MarkerState::None;
    postsAnswer_ = false;
  }
  ReleaseLock();
  SetStopCleanup(nullptr);
}

void BulletinCommit::Abandon() noexcept {
  FileServices& files = CurrentFileServices();
  // A marker of renames not all done goes: the pair is put back below. One
  // of renames done stays and tells the next commit.
  if (markerState_ == MarkerState::Pending) (void)files.Remove(markerName_);
  markerState_ = MarkerState::None;
  bool anyRenamed = false;
  for (const Replacement& replacement : replacements_) anyRenamed |= replacement.renamed;
  if (asideKept_ && anyRenamed) {
    // A later rename failed: the first bulletin goes back to its old content.
    for (const Replacement& replacement : replacements_) {
      if (!replacement.renamed) continue;
      if (asideMarksNone_) {
        (void)files.Remove(replacement.target);  // there was none
      } else if (files.Rename(asideName_, replacement.target) == FileFault::None) {
        asideKept_ = false;
      }
      break;
    }
  }
  if (asideKept_) (void)files.Remove(asideName_);
  asideKept_ = false;
  asideMarksNone_ = false;
  // Nothing was committed: the backup of the pair that stays is not needed.
  for (const std::string& name : backupMade_) (void)files.Remove(name);
  backupMade_.clear();
  for (Replacement& replacement : replacements_) {
    replacement.file = TextFile();  // closed without writing what is pending
    if (replacement.opened && !replacement.renamed) (void)files.Remove(replacement.temporary);
    replacement = Replacement{};
  }
  ReleaseLock();
  SetStopCleanup(nullptr);
}

void BulletinCommit::ReleaseLock() noexcept {
  if (!lockHeld_) return;
  lockHeld_ = false;
  (void)CurrentFileServices().Unlock(lockHandle_);
}

}  // namespace corvanto
