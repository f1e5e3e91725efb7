#include "input/WaitingArticles.h"

#include <algorithm>
#include <cstdio>

#include "input/AnswerFile.h"
#include "input/PosterIdentity.h"
#include "platform/Process.h"

namespace corvanto {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr int kSequenceLimit = 10000;
const char kInfoTemporaryName[] = "WAITING.TMP";

struct OutcomeWord {
  EntryOutcome outcome;
  const char* word;
};
constexpr OutcomeWord kOutcomeWords[] = {
    {EntryOutcome::Posted, "posted"},
    {EntryOutcome::Dropped, "dropped"},
    {EntryOutcome::Held, "held"},
    {EntryOutcome::SetAside, "set-aside"},
};

FileServices& Files() { return CurrentFileServices(); }

bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char byte) { return byte >= '0' && byte <= '9'; });
}

FileFault WriteWholeFile(const std::string& name, const std::string& bytes) {
  FileHandle handle;
  if (FileFault fault = Files().Open(name, FileMode::Write, handle); fault != FileFault::None) {
    return fault;
  }
  FileFault fault = Files().Write(handle, bytes.data(), bytes.size());
  if (fault == FileFault::None) fault = Files().FlushToDisk(handle);
  const FileFault closed = Files().Close(handle);
  return fault != FileFault::None ? fault : closed;
}

FileFault ReadWholeFile(const std::string& name, std::string& bytes) {
  FileHandle handle;
  if (FileFault fault = Files().Open(name, FileMode::Read, handle); fault != FileFault::None) {
    return fault;
  }
  bytes.clear();
  std::string block(kReadBlock, '\0');
  FileFault fault = FileFault::None;
  for (;;) {
    std::size_t got = 0;
    fault = Files().Read(handle, block.data(), block.size(), got);
    if (fault != FileFault::None || got == 0) break;
    bytes.append(block, 0, got);
  }
  (void)Files().Close(handle);
  return fault;
}

// The tail and the poster are written on lines of their own: a line end in
// them would start another line, and the door cuts its tail at CR or NUL.
std::string OneLine(const std::string& text) {
  return text.substr(0, text.find_first_of(std::string("\r\n\0", 3)));
}

std::string InfoText(const WaitingArticle& article) {
  return "saved " + TimeText(article.savedAt) + "\n" + "poster " + OneLine(article.poster) + "\n" +
         "tail " + OneLine(article.doorTail) + "\n" +
         (article.doorKeepsAnswer ? "keeps answer\n" : "");
}

// Reads back what InfoText wrote; false for a file of another form.
bool ReadInfo(const std::string& bytes, WaitingArticle& article) {
  bool saved = false, tail = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "saved") {
      LocalTime& time = article.savedAt;
      saved =
          std::sscanf(value.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &time.date.year, &time.date.month,
                      &time.date.day, &time.hour, &time.minute, &time.second) == 6;
    } else if (key == "poster") {
      article.poster = value;
    } else if (key == "tail") {
      article.doorTail = value;
      tail = true;
    } else if (key == "keeps") {
      article.doorKeepsAnswer = value == "answer";
    }
  }
  return saved && tail;
}

// Reads back what RecordEntryOutcome wrote; a record of another form says
// nothing.
void ReadOutcome(const std::string& bytes, WaitingArticle& article) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "reason") article.outcomeWhy = value;
    if (key != "state") continue;
    for (const OutcomeWord& known : kOutcomeWords) {
      if (value == known.word) article.outcome = known.outcome;
    }
  }
}

std::string EntryStem(const LocalTime& time) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "%04d%02d%02d-%02d%02d%02d-", time.date.year % 10000,
                time.date.month % 100, time.date.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100);
  return stem;
}

// Makes the room when it is missing; one that another process made
// meanwhile is as good.
FileFault MakeRoom(const std::string& room) {
  FileStatus status;
  if (Files().Status(room, status) == FileFault::None && status.kind == EntryKind::Directory) {
    return FileFault::None;
  }
  const FileFault fault = Files().MakeDirectory(room);
  if (fault == FileFault::AccessError && Files().Status(room, status) == FileFault::None &&
      status.kind == EntryKind::Directory) {
    return FileFault::None;
  }
  return fault;
}

// Makes the new entry's directory under the next free name of this second
// and claims it.
FileFault MakeEntry(const std::string& room, const LocalTime& time, WaitingClaim& claim) {
  const std::string stem = EntryStem(time);
  const std::string process = "-" + std::to_string(ProcessId());
  std::vector<std::string> names;
  if (FileFault fault = Files().List(room, names); fault != FileFault::None) return fault;
  int sequence = 1;
  for (const std::string& name : names) {
    if (name.rfind(stem, 0) == 0 && IsWaitingEntryName(name)) {
      sequence = std::max(sequence, std::stoi(name.substr(stem.size(), 4)) + 1);
    }
  }
  for (; sequence < kSequenceLimit; ++sequence) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", sequence);
    const std::string name = stem + number + process;
    const FileFault fault = Files().MakeDirectory(room + name);
    FileStatus taken;
    if (fault == FileFault::AccessError && Files().Status(room + name, taken) == FileFault::None &&
        taken.kind != EntryKind::Missing) {
      continue;  // another node's this second
    }
    if (fault != FileFault::None) return fault;
    claim = WaitingClaim{room, name, FileHandle{}, false};
    const FileFault locked = Files().Lock(claim.Directory() + kWaitingLockName, 0, claim.lock);
    if (locked != FileFault::None) {
      // Another node took the empty entry for a leftover and removes it:
      // the next name serves as well.
      if (locked == FileFault::PermissionDenied || locked == FileFault::PathNotFound) continue;
      (void)Files().RemoveEmptyDirectory(room + name);
      return locked;
    }
    claim.held = true;
    return FileFault::None;
  }
  return FileFault::AccessError;
}

FileFault FillEntry(const WaitingClaim& claim, const WaitingArticle& article) {
  const std::string directory = claim.Directory();
  FileFault fault = WriteWholeFile(directory + kAnswerFileName.bytes(), article.answer);
  if (fault == FileFault::None && !article.dorInfo.empty()) {
    fault = WriteWholeFile(directory + kDropFileName.bytes(), article.dorInfo);
  }
  // The entry counts as whole once its WAITING.INF stands under that name.
  if (fault == FileFault::None) {
    fault = WriteWholeFile(directory + kInfoTemporaryName, InfoText(article));
  }
  if (fault == FileFault::None) {
    fault = Files().Rename(directory + kInfoTemporaryName, directory + kWaitingInfoName);
  }
  if (fault == FileFault::None) fault = Files().FlushDirectory(directory);
  if (fault == FileFault::None) fault = Files().FlushDirectory(claim.room);
  return fault;
}

}  // namespace

std::string WaitingRoomOf(const std::string& waitingName) { return waitingName + "\\"; }

bool IsWaitingEntryName(const std::string& name) {
  // YYYYMMDD-HHMMSS-NNNN-PID
  if (name.size() < 22 || !IsDigits(name, 0, 8) || name[8] != '-' || !IsDigits(name, 9, 6) ||
      name[15] != '-' || !IsDigits(name, 16, 4) || name[20] != '-') {
    return false;
  }
  return IsDigits(name, 21, name.size() - 21);
}

FileFault SaveWaitingArticle(const std::string& room, const WaitingArticle& article,
                             WaitingClaim& claim) {
  if (FileFault fault = MakeRoom(room); fault != FileFault::None) return fault;
  if (FileFault fault = MakeEntry(room, article.savedAt, claim); fault != FileFault::None) {
    return fault;
  }
  const FileFault fault = FillEntry(claim, article);
  if (fault != FileFault::None) (void)RemoveWaitingEntry(claim);
  return fault;
}

std::vector<std::string> WaitingEntryNames(const std::string& room) {
  std::vector<std::string> names;
  if (Files().List(room, names) != FileFault::None) return {};
  std::erase_if(names, [](const std::string& name) { return !IsWaitingEntryName(name); });
  // The same second sorts by its sequence; entries of several nodes in one
  // second may stand in either order.
  std::sort(names.begin(), names.end());
  return names;
}

bool ClaimWaitingEntry(const std::string& room, const std::string& name, WaitingClaim& claim,
                       int waitSeconds) {
  claim = WaitingClaim{room, name, FileHandle{}, false};
  FileStatus status;
  if (Files().Status(room + name, status) != FileFault::None ||
      status.kind != EntryKind::Directory) {
    return false;
  }
  if (Files().Lock(claim.Directory() + kWaitingLockName, waitSeconds, claim.lock) !=
      FileFault::None) {
    return false;
  }
  claim.held = true;
  // The process that held it may have removed the entry, and its lock file
  // with it, while this one waited: the lock then guards nothing.
  const FileFault looked = Files().Status(room + name, status);
  if (looked == FileFault::PathNotFound ||
      (looked == FileFault::None && status.kind != EntryKind::Directory)) {
    ReleaseWaitingEntry(claim);
    return false;
  }
  return true;
}

EntryContent ReadWaitingEntry(const WaitingClaim& claim, WaitingArticle& article) {
  const std::string directory = claim.Directory();
  article = WaitingArticle{};
  FileStatus entry;
  const FileFault looked = Files().Status(claim.room + claim.name, entry);
  if ((looked == FileFault::None && entry.kind == EntryKind::Missing) ||
      looked == FileFault::PathNotFound) {
    return EntryContent::Gone;
  }
  // Only a file that is not there tells: a failed read says nothing of the
  // entry, which then waits as it is. An entry whose directory goes
  // meanwhile was emptied already: the process that removes it took its
  // lock file's name anew after the lock this one holds was deleted.
  FileStatus info, answer, dorInfo, outcome;
  for (const auto& [name, status] : {std::pair<std::string, FileStatus*>{kWaitingInfoName, &info},
                                     {kAnswerFileName.bytes(), &answer},
                                     {kDropFileName.bytes(), &dorInfo},
                                     {kWaitingStateName, &outcome}}) {
    const FileFault fault = Files().Status(directory + name, *status);
    if (fault == FileFault::PathNotFound) return EntryContent::Gone;
    if (fault != FileFault::None) return EntryContent::Unreadable;
  }
  std::string outcomeBytes;
  if (outcome.kind == EntryKind::File &&
      ReadWholeFile(directory + kWaitingStateName, outcomeBytes) == FileFault::None) {
    ReadOutcome(outcomeBytes, article);
  }
  // A run that ended the entry records it before it removes the rest.
  if (article.outcome == EntryOutcome::Posted) return EntryContent::Posted;
  if (article.outcome == EntryOutcome::Dropped) return EntryContent::Ended;
  if (info.kind == EntryKind::Missing) {
    return answer.kind == EntryKind::Missing ? EntryContent::Ended : EntryContent::Unfinished;
  }
  std::string infoBytes;
  if (info.kind != EntryKind::File ||
      ReadWholeFile(directory + kWaitingInfoName, infoBytes) != FileFault::None ||
      !ReadInfo(infoBytes, article)) {
    return EntryContent::Unreadable;
  }
  if (answer.kind == EntryKind::Missing) return EntryContent::Posted;
  if (answer.kind != EntryKind::File ||
      ReadWholeFile(directory + kAnswerFileName.bytes(), article.answer) != FileFault::None ||
      (dorInfo.kind == EntryKind::File &&
       ReadWholeFile(directory + kDropFileName.bytes(), article.dorInfo) != FileFault::None)) {
    return EntryContent::Unreadable;
  }
  return article.outcome == EntryOutcome::SetAside ? EntryContent::Unreadable
                                                   : EntryContent::Waiting;
}

void ReleaseWaitingEntry(WaitingClaim& claim) {
  if (claim.held) (void)Files().Unlock(claim.lock);
  claim.held = false;
}

FileFault RecordEntryOutcome(const WaitingClaim& claim, EntryOutcome outcome,
                             const std::string& why) {
  std::string text;
  for (const OutcomeWord& known : kOutcomeWords) {
    if (known.outcome == outcome) text = std::string("state ") + known.word + "\n";
  }
  if (!why.empty()) text += "reason " + OneLine(why) + "\n";
  text += "by " + std::to_string(ProcessId()) + "\n";
  const std::string directory = claim.Directory();
  // A name of its own, made new, so that nothing planted under a fixed name
  // is written through. No flush: the answer file's deletion, which comes
  // first when the entry ends, already tells any later run that nothing of
  // it is to be posted.
  FileHandle handle;
  std::string temporary;
  FileFault fault = Files().CreateUnique(directory, std::string(kWaitingStateName) + ".", ".TMP",
                                         handle, temporary);
  if (fault != FileFault::None) return fault;
  fault = Files().Write(handle, text.data(), text.size());
  const FileFault closed = Files().Close(handle);
  if (fault == FileFault::None) fault = closed;
  if (fault == FileFault::None) fault = Files().Rename(temporary, directory + kWaitingStateName);
  if (fault != FileFault::None) (void)Files().Remove(temporary);
  return fault;
}

bool RemoveWaitingEntry(WaitingClaim& claim, EntryOutcome outcome) {
  const std::string directory = claim.Directory();
  std::vector<std::string> names;
  (void)Files().List(directory, names);
  bool whole = true;
  const auto remove = [&](const std::string& name) {
    const FileFault fault = Files().Remove(directory + name);
    whole = whole && (fault == FileFault::None || fault == FileFault::FileNotFound);
  };
  // The answer goes first, so whatever a kill leaves is never posted again;
  // then the record of what became of the entry, then the rest, WAITING.INF
  // last of them, and the record after it: a process that comes to the
  // entry at any point of this (after a kill, too) finds it ended.
  for (const std::string& name : names) {
    if (SameDosName(name, kAnswerFileName.bytes())) remove(name);
  }
  if (outcome != EntryOutcome::None) (void)RecordEntryOutcome(claim, outcome);
  for (const bool info : {false, true}) {
    for (const std::string& name : names) {
      if (SameDosName(name, kAnswerFileName.bytes()) || SameDosName(name, kWaitingLockName) ||
          SameDosName(name, kWaitingStateName) || SameDosName(name, kWaitingInfoName) != info) {
        continue;
      }
      remove(name);
    }
  }
  if (!whole) {
    ReleaseWaitingEntry(claim);
    return false;
  }
  remove(kWaitingStateName);
  // The lock file goes while it is still held (every open of it shares its
  // deletion), and the directory with it: a process that waited for the
  // lock then finds the entry gone.
  (void)Files().Remove(directory + kWaitingLockName);
  const std::string entry = claim.room + claim.name;
  FileFault removed = Files().RemoveEmptyDirectory(entry);
  ReleaseWaitingEntry(claim);
  // Where a file deleted while open keeps its name until it is closed
  // (Windows), the directory can only go now.
  if (removed == FileFault::AccessError) removed = Files().RemoveEmptyDirectory(entry);
  (void)Files().FlushDirectory(claim.room);
  return removed == FileFault::None || removed == FileFault::FileNotFound ||
         removed == FileFault::PathNotFound;
}

}  // namespace corvanto
