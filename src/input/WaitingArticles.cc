#include "input/WaitingArticles.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "doorline/WaitingTail.h"
#include "input/AnswerFile.h"
#include "input/PosterIdentity.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "textio/RunLog.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr int kSequenceLimit = 10000;
const char kInfoTemporaryName[] = "WAITING.TMP";
// The end of the temporary names STATE.INF is written under (STATE.INF.*.TMP).
constexpr std::string_view kStateTemporaryEnd = ".TMP";

struct OutcomeWord {
  EntryOutcome outcome;
  const char* word;
};
constexpr OutcomeWord kOutcomeWords[] = {
    {EntryOutcome::Posted, "posted"},
    {EntryOutcome::Dropped, "dropped"},
    {EntryOutcome::Held, "held"},
    {EntryOutcome::SetAside, "set-aside"},
    {EntryOutcome::AwaitingApproval, "awaiting-approval"},
};

FileServices& Files() { return CurrentFileServices(); }

bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char byte) { return byte >= '0' && byte <= '9'; });
}

// Writes a file whole and starts it on its way to the disk; `handle` stays
// open for FinishWholeFile unless this fails.
FileFault StartWholeFile(const std::string& name, const std::string& bytes, FileHandle& handle) {
  if (FileFault fault = Files().Open(name, FileMode::Write, handle); fault != FileFault::None) {
    return fault;
  }
  FileFault fault = Files().Write(handle, bytes.data(), bytes.size());
  if (fault == FileFault::None) fault = Files().StartFlushToDisk(handle);
  if (fault != FileFault::None) (void)Files().Close(handle);
  return fault;
}

// Waits until the file that StartWholeFile wrote is on the disk, and closes it.
FileFault FinishWholeFile(FileHandle handle) {
  const FileFault fault = Files().FlushToDisk(handle);
  const FileFault closed = Files().Close(handle);
  return fault != FileFault::None ? fault : closed;
}

// Reads an entry's file whole, through no link and only as a regular file.
FileFault ReadWholeFile(const std::string& name, std::string& bytes) {
  FileHandle handle;
  if (FileFault fault = Files().Open(name, FileMode::ReadNoLink, handle);
      fault != FileFault::None) {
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
  // The length 3 is needed: without it the string would end at the NUL and a NUL in the text would
  // not cut it. With none of the three found, the whole text is kept.
  return text.substr(0, text.find_first_of(std::string("\r\n\0", 3)));
}

// The last line is written only when the flag is set; ReadInfo leaves the flag alone when the line
// is absent, so it must start out false there.
std::string InfoText(const WaitingArticle& article) {
  return "saved " + TimeText(article.savedAt) + "\n" + "poster " + OneLine(article.poster) + "\n" +
         "tail " + OneLine(article.doorTail) + "\n" +
         (article.doorKeepsAnswer ? "keeps answer\n" : "");
}

// Reads back what InfoText wrote; false for a file of another form.
bool ReadInfo(const std::string& bytes, WaitingArticle& article) {
  // Only these two lines are required; a missing poster or an unknown key does not make the file
  // one of another form.
  bool saved = false, tail = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // A last line without LF ends at the end of the bytes; `at` then passes that end and the loop
    // stops.
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    // Only the first blank divides key from value, so a tail keeps its own blanks: "tail /A /B"
    // gives "/A /B".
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

std::string EntryStem(const LocalTime& time) { return StampText(time) + "-"; }

// Makes the room when it is missing; one that another process made
// meanwhile is as good.
FileFault MakeRoom(const std::string& room) {
  FileStatus status;
  if (Files().Status(room, status) == FileFault::None && status.kind == EntryKind::Directory) {
    return FileFault::None;
  }
  const FileFault fault = Files().MakeDirectory(room);
  // The second look tells a room that appeared since the first one from a real refusal, which is
  // passed on.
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
  // Starts one past the highest sequence of this second, whichever process used it: with 0001 and
  // 0003 there, the next is 0004, and the gap at 0002 stays. The form is checked before stoi, so
  // it gets four digits.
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
    // Filled in before the lock is taken, because Directory() builds the lock's path from it;
    // `held` stays false until the lock succeeds.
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

FileFault WriteEntryState(const WaitingClaim& claim, EntryOutcome outcome, const std::string& why,
                          bool durable);

// Writes the entry's files. All are written and started on their way to the
// disk before any is waited for, so one commit of the file system's journal
// can carry them all, where a flush each in turn would wait for one each;
// every one is on the disk before the rename that makes the entry whole.
FileFault FillEntry(const WaitingClaim& claim, const WaitingArticle& article) {
  const std::string directory = claim.Directory();
  const std::string info = InfoText(article);
  const std::pair<std::string, const std::string*> files[] = {
      {directory + kAnswerFileName.bytes(), &article.answer},
      {directory + kDropFileName.bytes(), &article.dorInfo},
      {directory + kInfoTemporaryName, &info},
  };
  std::vector<FileHandle> written;
  FileFault fault = FileFault::None;
  for (const auto& [name, bytes] : files) {
    if (bytes->empty() && bytes == &article.dorInfo) continue;  // the caller is the sysop
    FileHandle handle;
    fault = StartWholeFile(name, *bytes, handle);
    if (fault != FileFault::None) break;
    written.push_back(handle);
  }
  for (const FileHandle handle : written) {
    const FileFault finished = FinishWholeFile(handle);
    if (fault == FileFault::None) fault = finished;
  }
  // An entry that is to wait for the sysop is never whole without saying so.
  if (fault == FileFault::None && article.outcome == EntryOutcome::AwaitingApproval) {
    fault = WriteEntryState(claim, EntryOutcome::AwaitingApproval, "", true);
  }
  // The entry counts as whole once its WAITING.INF stands under that name.
  if (fault == FileFault::None) {
    fault = Files().Rename(directory + kInfoTemporaryName, directory + kWaitingInfoName);
  }
  if (fault == FileFault::None) fault = Files().FlushDirectory(directory);
  if (fault == FileFault::None) fault = Files().FlushDirectory(claim.room);
  return fault;
}

// The words for what stands where an entry or one of its files should be.
std::string KindWords(EntryKind kind) {
  switch (kind) {
    case EntryKind::Link:
      return "a symbolic link";
    case EntryKind::Directory:
      return "a directory";
    case EntryKind::File:
      return "a file";
    case EntryKind::Missing:
      return "missing";
    case EntryKind::Other:
      break;
  }
  return "no regular file (a FIFO, a device or a socket)";
}

EntryContent Refuse(WaitingArticle& article, std::string problem) {
  article.problem = std::move(problem);
  return EntryContent::Refused;
}

// A refused access is the entry's own (a file that is a link, a directory,
// a FIFO, or that its owner keeps from this user); any other fault may
// pass, and the entry then keeps its place for a later run.
bool IsPassingFault(FileFault fault) { return fault != FileFault::AccessError; }

// Reads the entry's file `name`, which `status` tells of, whole into
// `bytes`: Waiting when it was read.
EntryContent ReadEntryFile(const std::string& directory, const std::string& name,
                           const FileStatus& status, std::string& bytes, WaitingArticle& article) {
  if (status.kind != EntryKind::File)
    return Refuse(article, name + " is " + KindWords(status.kind));
  const FileFault fault = ReadWholeFile(directory + name, bytes);
  if (fault == FileFault::None) return EntryContent::Waiting;
  article.problem = name + " cannot be read: " + FaultReason(fault);
  return IsPassingFault(fault) ? EntryContent::Unreadable : EntryContent::Refused;
}

// Writes the entry's STATE.INF under a name of its own, made new, so that
// nothing planted under a fixed name is written through; the rename then
// replaces whatever stands at STATE.INF. `durable`: the record is put on
// the disk before the rename, and the rename after it.
FileFault WriteEntryState(const WaitingClaim& claim, EntryOutcome outcome, const std::string& why,
                          bool durable) {
  std::string text;
  for (const OutcomeWord& known : kOutcomeWords) {
    if (known.outcome == outcome) text = std::string("state ") + known.word + "\n";
  }
  if (!why.empty()) text += "reason " + OneLine(why) + "\n";
  text += "since " + TimeText(LocalTimeNow()) + "\nby " + std::to_string(ProcessId()) + "\n";
  const std::string directory = claim.Directory();
  FileHandle handle;
  std::string temporary;
  FileFault fault = Files().CreateUnique(directory, std::string(kWaitingStateName) + ".",
                                         std::string(kStateTemporaryEnd), handle, temporary);
  if (fault != FileFault::None) return fault;
  fault = Files().Write(handle, text.data(), text.size());
  if (durable && fault == FileFault::None) fault = Files().FlushToDisk(handle);
  const FileFault closed = Files().Close(handle);
  if (fault == FileFault::None) fault = closed;
  if (fault == FileFault::None) fault = Files().Rename(temporary, directory + kWaitingStateName);
  if (durable && fault == FileFault::None) fault = Files().FlushDirectory(directory);
  if (fault != FileFault::None) (void)Files().Remove(temporary);
  return fault;
}

// What the entry's STATE.INF says, as WriteEntryState wrote it: Waiting
// where there is none, or where it says held (the entry keeps its place,
// and `outcome` tells why). Posted and dropped end the entry; set aside,
// and any state of another form (one of a later version too), keep it out
// of the order.
EntryContent ReadEntryState(const std::string& directory, WaitingArticle& article) {
  const std::string name = directory + kWaitingStateName;
  FileStatus status;
  FileFault looked = Files().LinkStatus(name, status);
  std::string bytes;
  EntryContent read = EntryContent::Waiting;
  if (looked == FileFault::None && status.kind != EntryKind::Missing) {
    read = ReadEntryFile(directory, kWaitingStateName, status, bytes, article);
    // Removed meanwhile, the last of an ended entry's files: no record.
    if (read != EntryContent::Waiting) looked = Files().LinkStatus(name, status);
  }
  if (looked == FileFault::PathNotFound) return EntryContent::Gone;
  if (looked != FileFault::None) {
    article.problem =
        std::string(kWaitingStateName) + " cannot be looked at: " + FaultReason(looked);
    return IsPassingFault(looked) ? EntryContent::Unreadable : EntryContent::Refused;
  }
  if (status.kind == EntryKind::Missing) {
    article.problem.clear();
    return EntryContent::Waiting;
  }
  if (read != EntryContent::Waiting) return read;
  std::string state;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (line.rfind("state ", 0) == 0) state = line.substr(6);
    if (line.rfind("reason ", 0) == 0) article.outcomeWhy = line.substr(7);
  }
  for (const OutcomeWord& known : kOutcomeWords) {
    if (state == known.word) article.outcome = known.outcome;
  }
  if (article.outcome == EntryOutcome::Posted) return EntryContent::Posted;
  if (article.outcome == EntryOutcome::Dropped) return EntryContent::Ended;
  if (article.outcome == EntryOutcome::Held) return EntryContent::Waiting;
  if (article.outcome == EntryOutcome::AwaitingApproval) return EntryContent::AwaitingApproval;
  article.problem = article.outcome == EntryOutcome::SetAside && !article.outcomeWhy.empty()
                        ? article.outcomeWhy
                        : std::string(kWaitingStateName) + " says \"" +
                              CallerTextForLog(state.substr(0, 40)) + "\"";
  return EntryContent::SetAside;
}

// The parts of the DOS name `name`, with "." and empty parts left out and
// each ".." taking away the part before it (kept at the start of a relative
// name); a drive or a leading separator is a part of its own. False for a
// name that goes above its root.
bool NameParts(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t at = 0;
  if (HasDriveLetter(name)) {
    parts.push_back(name.substr(0, 2));
    at = 2;
  }
  if (at < name.size() && (name[at] == '\\' || name[at] == '/')) parts.emplace_back("\\");
  const std::size_t fixed = parts.size();
  while (at <= name.size()) {
    std::size_t end = name.find_first_of("\\/", at);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && parts.size() > fixed && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    if (part == ".." && fixed > 0) return false;
    parts.push_back(part);
  }
  return true;
}

// True when the door, run inside the entry, reaches the board of the room
// that holds it: the waiting room it names from there is this one.
bool NamesThisBoard(const WaitingClaim& claim, const DoorTailReading& reading) {
  const std::string named = WaitingRoomOf(reading.waitingName);
  const bool rooted =
      HasDriveLetter(named) || (!named.empty() && (named[0] == '\\' || named[0] == '/'));
  std::vector<std::string> door, room;
  if (!NameParts(rooted ? named : claim.Directory() + named, door) ||
      !NameParts(claim.room, room) || door.size() != room.size()) {
    return false;
  }
  for (std::size_t part = 0; part < door.size(); ++part) {
    if (!SameDosName(door[part], room[part])) return false;
  }
  return true;
}

// Why the tail, as the door reads it, would not post the article saved in
// this entry to this board; empty when it would.
std::string TailProblem(const WaitingClaim& claim, const WaitingArticle& article,
                        const DoorTailReading& reading) {
  if (!reading.readable) {
    return "its door tail holds a number or a /DATED( date that the door cannot read";
  }
  if (reading.helpRequested) return "its door tail asks for the door's help screen (HELP or ?)";
  if (!NamesThisBoard(claim, reading)) {
    return "its door tail names the bulletins " + CallerTextForLog(reading.bulletinStem) +
           ", which are not this board's";
  }
  const std::string saved = DateTextOf(article.savedAt.date).bytes();
  if (reading.postedDate != saved) {
    return "its door tail dates the article " +
           (reading.postedDate.empty() ? std::string("today")
                                       : CallerTextForLog(reading.postedDate)) +
           ", not " + saved + ", the day it was saved";
  }
  return "";
}

// The whole entry, read: checked against what the door will make of it,
// and its poster named as the door will post it.
EntryContent CheckedEntry(const WaitingClaim& claim, WaitingArticle& article) {
  const DoorTailReading reading = ReadTailAsDoor(article.doorTail);
  if (std::string problem = TailProblem(claim, article, reading); !problem.empty()) {
    return Refuse(article, std::move(problem));
  }
  article.doorKeepsAnswer = reading.keepsAnswer;
  // The door takes a drop file of 0 or 1 byte for none (FilePresent).
  article.poster = kDefaultPosterName;
  if (article.dorInfo.size() > 1) {
    const std::optional<Text> poster = PosterNameInDropFile(
        article.dorInfo, reading.keepsNameCase ? NameCase::AsWritten : NameCase::Capitalised);
    if (!poster) {
      return Refuse(article, std::string(kDropFileName.bytes()) +
                                 " holds fewer than the twelve lines the door reads, or a "
                                 "line longer than it takes");
    }
    article.poster = poster->bytes();
  }
  return EntryContent::Waiting;
}

// True for a name that an entry's own files bear: those that a removal
// takes away.
bool IsEntryFileName(const std::string& name) {
  const std::string stateTemporary = std::string(kWaitingStateName) + ".";
  if (name.size() > stateTemporary.size() + kStateTemporaryEnd.size() &&
      SameDosName(name.substr(0, stateTemporary.size()), stateTemporary) &&
      SameDosName(name.substr(name.size() - kStateTemporaryEnd.size()), kStateTemporaryEnd)) {
    return true;
  }
  for (const std::string& own : {kAnswerFileName.bytes(), kDropFileName.bytes(),
                                 std::string(kWaitingInfoName), std::string(kInfoTemporaryName),
                                 std::string(kWaitingStateName), std::string(kWaitingLockName)}) {
    if (SameDosName(name, own)) return true;
  }
  return false;
}

// Removes the entry's own file `name`, unless it is a link or a directory;
// false when it is left. One that is gone already is no fault.
bool RemoveOwnFile(const std::string& directory, const std::string& name) {
  FileStatus status;
  const FileFault looked = Files().LinkStatus(directory + name, status);
  if (looked == FileFault::PathNotFound ||
      (looked == FileFault::None && status.kind == EntryKind::Missing)) {
    return true;
  }
  if (!IsEntryFileName(name) || looked != FileFault::None || status.kind == EntryKind::Link ||
      status.kind == EntryKind::Directory) {
    return false;
  }
  const FileFault fault = Files().Remove(directory + name);
  return fault == FileFault::None || fault == FileFault::FileNotFound;
}

// Removes the entry's own files, the lock aside: the answer first, so that
// whatever a kill leaves is never posted again; then `outcome` is recorded
// (when it is not None), then the rest go, WAITING.INF last of them, and
// the record after it, so that a process that comes to the entry at any
// point of this (after a kill, too) finds it ended. A name that is none of
// them, and one of them that is a link or a directory, is left; false when
// anything is left (the record then stays, and tells the next run).
bool RemoveEntryFiles(const WaitingClaim& claim, EntryOutcome outcome) {
  FileStatus entry;
  const FileFault looked = Files().LinkStatus(claim.room + claim.name, entry);
  // A directory that is gone holds nothing; a link is never gone through.
  if (looked == FileFault::PathNotFound ||
      (looked == FileFault::None && entry.kind == EntryKind::Missing)) {
    return true;
  }
  if (looked != FileFault::None || entry.kind != EntryKind::Directory) return false;
  const std::string directory = claim.Directory();
  std::vector<std::string> names;
  (void)Files().List(directory, names);
  bool whole = true;
  for (const std::string& name : names) {
    if (SameDosName(name, kAnswerFileName.bytes())) whole = RemoveOwnFile(directory, name) && whole;
  }
  if (outcome != EntryOutcome::None) {
    (void)WriteEntryState(claim, outcome, "", false);
  }
  for (const bool info : {false, true}) {
    for (const std::string& name : names) {
      if (SameDosName(name, kAnswerFileName.bytes()) || SameDosName(name, kWaitingLockName) ||
          SameDosName(name, kWaitingStateName) || SameDosName(name, kWaitingInfoName) != info) {
        continue;
      }
      whole = RemoveOwnFile(directory, name) && whole;
    }
  }
  return whole && RemoveOwnFile(directory, kWaitingStateName);
}

}  // namespace

std::string WaitingRoomOf(const std::string& waitingName) { return waitingName + "\\"; }

// The shortest name has 22 characters: 21 up to the third hyphen and one digit of the process
// number. Only digits and hyphens are checked, not whether they make a real date.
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
  // Removing also lets the lock go, so the claim is no longer held after this; the fault of the
  // filling is given, not that of the clean-up.
  if (fault != FileFault::None) (void)RemoveWaitingEntry(claim);
  return fault;
}

std::vector<std::string> WaitingEntryNames(const std::string& room) {
  std::vector<std::string> names;
  // Any fault of the listing gives an empty list, not only a missing room.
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
  // Never through a link: its lock would be made in what the link names.
  FileStatus status;
  if (Files().LinkStatus(room + name, status) != FileFault::None ||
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
  const FileFault looked = Files().LinkStatus(room + name, status);
  if (looked == FileFault::PathNotFound ||
      (looked == FileFault::None && status.kind != EntryKind::Directory)) {
    ReleaseWaitingEntry(claim);
    return false;
  }
  return true;
}

namespace {

// The entry's files, once its record says it waits.
EntryContent ReadWholeEntry(const WaitingClaim& claim, WaitingArticle& article) {
  const std::string directory = claim.Directory();
  // Only a file that is not there tells: a failed look says nothing of the
  // entry, which then waits as it is. A run that ended the entry recorded
  // it in STATE.INF before it removed the rest.
  FileStatus info, answer, dorInfo;
  for (const auto& [name, status] :
       {std::pair{std::string(kWaitingInfoName), &info},
        std::pair{kAnswerFileName.bytes(), &answer}, std::pair{kDropFileName.bytes(), &dorInfo}}) {
    const FileFault fault = Files().LinkStatus(directory + name, *status);
    // An entry whose directory goes meanwhile was emptied already: the
    // process that removes it took its lock file's name anew after the
    // lock this one holds was deleted.
    if (fault == FileFault::PathNotFound) return EntryContent::Gone;
    if (fault != FileFault::None) {
      article.problem = name + " cannot be looked at: " + FaultReason(fault);
      return IsPassingFault(fault) ? EntryContent::Unreadable : EntryContent::Refused;
    }
  }
  if (info.kind == EntryKind::Missing) {
    return answer.kind == EntryKind::Missing ? EntryContent::Ended : EntryContent::Unfinished;
  }
  std::string infoBytes;
  if (const EntryContent read =
          ReadEntryFile(directory, kWaitingInfoName, info, infoBytes, article);
      read != EntryContent::Waiting) {
    return read;
  }
  if (!ReadInfo(infoBytes, article)) {
    return Refuse(article, std::string(kWaitingInfoName) + " is not of the waiting room's form");
  }
  if (answer.kind == EntryKind::Missing) return EntryContent::Posted;
  EntryContent read =
      ReadEntryFile(directory, kAnswerFileName.bytes(), answer, article.answer, article);
  if (read == EntryContent::Waiting && dorInfo.kind != EntryKind::Missing) {
    read = ReadEntryFile(directory, kDropFileName.bytes(), dorInfo, article.dorInfo, article);
  }
  return read == EntryContent::Waiting ? CheckedEntry(claim, article) : read;
}

}  // namespace

EntryContent ReadWaitingEntry(const WaitingClaim& claim, WaitingArticle& article) {
  const std::string directory = claim.Directory();
  article = WaitingArticle{};
  FileStatus entry;
  const FileFault looked = Files().LinkStatus(claim.room + claim.name, entry);
  if ((looked == FileFault::None && entry.kind == EntryKind::Missing) ||
      looked == FileFault::PathNotFound) {
    return EntryContent::Gone;
  }
  if (looked != FileFault::None) {
    article.problem = std::string("it cannot be looked at: ") + FaultReason(looked);
    return IsPassingFault(looked) ? EntryContent::Unreadable : EntryContent::Refused;
  }
  if (entry.kind != EntryKind::Directory) {
    return Refuse(article, "it is " + KindWords(entry.kind) + ", not an entry's directory");
  }
  const EntryContent state = ReadEntryState(directory, article);
  if (state != EntryContent::Waiting && state != EntryContent::AwaitingApproval) return state;
  const EntryContent read = ReadWholeEntry(claim, article);
  return read == EntryContent::Waiting ? state : read;
}

std::vector<std::string> PostersStillWaiting(const std::string& room) {
  std::vector<std::string> posters;
  for (const std::string& name : WaitingEntryNames(room)) {
    // Reading takes no lock of the entry: a run that posts it meanwhile
    // uses its answer up under the board's lock, which the counts hold.
    const WaitingClaim unclaimed{room, name, FileHandle{}, false};
    WaitingArticle article;
    const EntryContent content = ReadWaitingEntry(unclaimed, article);
    if (content == EntryContent::Waiting || content == EntryContent::AwaitingApproval) {
      posters.push_back(article.poster);
    }
  }
  return posters;
}

std::string EntryPlaceProblem(const std::string& room, const std::string& name) {
  FileStatus status;
  if (Files().LinkStatus(room + name, status) != FileFault::None ||
      status.kind == EntryKind::Directory || status.kind == EntryKind::Missing) {
    return "";
  }
  return "it is " + KindWords(status.kind) + ", not an entry's directory";
}

FileFault SetWaitingEntryAside(const WaitingClaim& claim, const std::string& problem) {
  return WriteEntryState(claim, EntryOutcome::SetAside, problem, true);
}

FileFault ClearWaitingEntryState(const WaitingClaim& claim) {
  FileFault fault = Files().Remove(claim.Directory() + kWaitingStateName);
  if (fault == FileFault::None) fault = Files().FlushDirectory(claim.Directory());
  return fault;
}

FileFault RemoveStrayEntry(const std::string& room, const std::string& name) {
  FileStatus status;
  if (FileFault fault = Files().LinkStatus(room + name, status); fault != FileFault::None) {
    return fault;
  }
  if (status.kind == EntryKind::Missing) return FileFault::FileNotFound;
  if (status.kind == EntryKind::Directory) return FileFault::AccessError;
  // The name alone goes: a link is removed itself, never what it names.
  FileFault fault = Files().Remove(room + name);
  if (fault == FileFault::None) fault = Files().FlushDirectory(room);
  return fault;
}

std::vector<std::string> EntryStrangers(const WaitingClaim& claim) {
  const std::string directory = claim.Directory();
  std::vector<std::string> names, strangers;
  FileStatus entry;
  if (Files().LinkStatus(claim.room + claim.name, entry) != FileFault::None ||
      entry.kind != EntryKind::Directory || Files().List(directory, names) != FileFault::None) {
    return strangers;
  }
  for (const std::string& name : names) {
    FileStatus status;
    if (!IsEntryFileName(name)) {
      strangers.push_back(name);
    } else if (Files().LinkStatus(directory + name, status) == FileFault::None &&
               (status.kind == EntryKind::Link || status.kind == EntryKind::Directory)) {
      strangers.push_back(name + " (" + KindWords(status.kind) + ")");
    }
  }
  std::sort(strangers.begin(), strangers.end());
  return strangers;
}

// Clearing `held` makes a second call harmless; PostWaitingArticles relies on this when the entry
// was already removed.
void ReleaseWaitingEntry(WaitingClaim& claim) {
  if (claim.held) (void)Files().Unlock(claim.lock);
  claim.held = false;
}

FileFault RecordEntryOutcome(const WaitingClaim& claim, EntryOutcome outcome,
                             const std::string& why) {
  // No flush: the answer file's deletion, which comes first when the entry
  // ends, already tells any later run that nothing of it is to be posted.
  return WriteEntryState(claim, outcome, why, false);
}

bool RemoveWaitingEntry(WaitingClaim& claim, EntryOutcome outcome) {
  if (!RemoveEntryFiles(claim, outcome)) {
    std::string left;
    for (const std::string& name : EntryStrangers(claim)) {
      left += (left.empty() ? "" : ", ") + CallerTextForLog(name);
    }
    LogLine("left the waiting entry " + claim.name + " in place: " +
            (left.empty() ? std::string("its files could not all be removed")
                          : "it holds what is left as it stands: " + left));
    ReleaseWaitingEntry(claim);
    return false;
  }
  // The lock file goes while it is still held (every open of it shares its
  // deletion), and the directory with it: a process that waited for the
  // lock then finds the entry gone.
  (void)Files().Remove(claim.Directory() + kWaitingLockName);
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
