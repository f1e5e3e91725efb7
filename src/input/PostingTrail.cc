/*
 * Keeps a board's trail of posted and refused articles, one line of tab-separated fields for each.
 * AppendToTrail turns an entry into a line and adds it under the board's lock, first shortening
 * the file when the line would take it past its limit. ReadTrail reads the lines back into
 * entries, and PostsOnDay counts a caller's posts among them. Because that count depends on what
 * the file still holds, shortening favours the current day's posts over other old entries. LineOf
 * and EntryOf must agree on the order and number of fields.
 */
#include "input/PostingTrail.h"

#include "input/PostingRules.h"
#include "platform/Clock.h"

namespace corvanto {
namespace {

constexpr std::size_t kFieldCount = 6;

// Tabs and line ends inside a value become blanks, so text from a caller can neither shift the
// fields nor start a line of its own. The cast keeps bytes from 80h up from counting as control
// bytes.
std::string Field(std::string_view text) {
  std::string field(text);
  for (char& byte : field) {
    if (static_cast<unsigned char>(byte) < ' ' || byte == '\x7F') byte = ' ';
  }
  return field;
}

std::string LineOf(const TrailEntry& entry) {
  return Field(entry.time) + '\t' + Field(entry.kind) + '\t' + Field(entry.name) + '\t' +
         Field(entry.node) + '\t' + Field(entry.address) + '\t' + Field(entry.detail) + "\r\n";
}

// Takes a line without its CR LF. Fewer than six fields, a time that is not 19 bytes long or an
// unknown kind gives false and leaves `entry` untouched; anything after a sixth tab is dropped. An
// entry whose time has another length could be written but would be skipped whenever the trail is
// read.
bool EntryOf(std::string_view line, TrailEntry& entry) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; fields.size() < kFieldCount;) {
    const std::size_t tab = line.find('\t', at);
    fields.emplace_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  if (fields.size() != kFieldCount || fields[0].size() != 19 ||
      (fields[1] != kTrailPosted && fields[1] != kTrailRefused)) {
    return false;
  }
  entry = TrailEntry{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  return true;
}

// The trail's bytes; a missing trail is empty.
FileFault ReadBytes(const std::string& name, std::string& bytes) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  FileFault fault = files.Open(name, FileMode::ReadNoLink, handle);
  if (fault == FileFault::FileNotFound) return FileFault::None;
  if (fault != FileFault::None) return fault;
  char block[16384];
  std::size_t got = 0;
  // Ends on a fault or on a read of 0 bytes. After a fault `bytes` may hold part of the file, so
  // callers must look at the result first.
  while ((fault = files.Read(handle, block, sizeof block, got)) == FileFault::None && got > 0) {
    bytes.append(block, got);
  }
  const FileFault closed = files.Close(handle);
  // The read's fault is the one told; the close's counts only when the reading went well.
  return fault != FileFault::None ? fault : closed;
}

// The posts of `day` among the trail's lines `older`, the newest that fill
// a quarter of its limit, in their order: what the day's limit counts.
std::string PostsOfDay(std::string_view older, std::string_view day) {
  std::vector<std::string_view> posts;
  std::size_t size = 0;
  for (std::size_t end = older.size(); end > 0;) {
    // Walks backwards a line at a time. The byte at end - 1 is this line's own LF, so the search
    // starts one before it: in "a\r\nb\r\n" end is 6, the LF at 2 is found, and the line starts at
    // 3. No LF found means the first line, which starts at 0.
    const std::size_t start = end >= 2 ? older.rfind('\n', end - 2) : std::string_view::npos;
    const std::size_t at = start == std::string_view::npos ? 0 : start + 1;
    const std::string_view line = older.substr(at, end - at);
    end = at;
    TrailEntry entry;
    if (!line.ends_with("\r\n") || !EntryOf(line.substr(0, line.size() - 2), entry) ||
        entry.kind != kTrailPosted || !entry.time.starts_with(day)) {
      continue;
    }
    // Stops at the first post that does not fit instead of trying smaller, older ones, so what is
    // kept is an unbroken run of the newest.
    if (size + line.size() > kTrailLimit / 4) break;
    size += line.size();
    posts.push_back(line);
  }
  std::string kept;
  // The posts were gathered newest first; going through them in reverse restores the file's order.
  for (auto line = posts.rbegin(); line != posts.rend(); ++line) kept += *line;
  return kept;
}

// The trail rewritten with the newest entries that fill half its limit, in
// full beside it, on the disk, then renamed over it. The posts of `day`
// among the older entries stay too, so that no flood of refusals makes the
// trail forget what the day's limit counts.
FileFault Shorten(const std::string& name, const std::string& bytes, std::string_view day) {
  std::size_t from = bytes.size() > kTrailLimit / 2 ? bytes.size() - kTrailLimit / 2 : 0;
  if (from > 0) {
    // Moves the cut to the start of a line. Searching from one byte earlier keeps a cut that
    // already falls there: with from 100 and an LF at 99, the LF is found at 99 and from stays
    // 100. Otherwise the line that is cut through counts among the older ones.
    const std::size_t lineEnd = bytes.find('\n', from - 1);
    from = lineEnd == std::string::npos ? bytes.size() : lineEnd + 1;
  }
  // At most a quarter of the limit in older posts and half of it in newest lines, so the new trail
  // fills no more than three quarters and the next appends need no shortening.
  const std::string kept =
      PostsOfDay(std::string_view(bytes).substr(0, from), day) + bytes.substr(from);
  FileServices& files = CurrentFileServices();
  const std::string directory = DirectoryPart(name);
  const std::string fileName = name.substr(directory.size());
  // Under the lock no other shortening runs: one left beside it was killed.
  std::vector<std::string> entries;
  // A listing or a removal that fails is passed over: a leftover only takes up room, and the new
  // file gets a unique name anyway.
  if (files.List(WhereOf(directory), entries) == FileFault::None) {
    for (const std::string& entry : entries) {
      if (IsLeftoverOf(entry, fileName)) (void)files.Remove(directory + entry);
    }
  }
  FileHandle handle;
  std::string made;
  FileFault fault = files.CreateUnique(WhereOf(directory), fileName + ".",
                                       std::string(kReplacementSuffix), handle, made);
  if (fault != FileFault::None) return fault;
  fault = files.Write(handle, kept.data(), kept.size());
  // The bytes must be on the disk before the rename; otherwise a crash could leave the trail's
  // name on an empty or partial file.
  if (fault == FileFault::None) fault = files.FlushToDisk(handle);
  const FileFault closed = files.Close(handle);
  if (fault == FileFault::None) fault = closed;
  if (fault == FileFault::None) fault = files.Rename(made, name);
  // Up to the rename the old trail is untouched, so a failure costs only the new file, which is
  // removed.
  if (fault != FileFault::None) {
    (void)files.Remove(made);
    return fault;
  }
  // The rename itself lasts through a crash only once the directory is on the disk too.
  return files.FlushDirectory(WhereOf(directory));
}

// The board's lock must be held, by AppendToTrail or its caller: the size check, the shortening
// and the append are separate steps, and another program's line written between them could be lost
// in the rename.
FileFault AppendLocked(const std::string& name, const std::string& line, std::string_view day) {
  FileServices& files = CurrentFileServices();
  FileStatus status;
  // Looks at the name itself, so a symbolic link is seen as one and refused like a directory or a
  // device, not followed to some other file.
  FileFault fault = files.LinkStatus(name, status);
  if (fault != FileFault::None) return fault;
  if (status.kind != EntryKind::File && status.kind != EntryKind::Missing) {
    return FileFault::AccessError;
  }
  if (status.kind == EntryKind::File &&
      static_cast<std::size_t>(status.length) + line.size() > kTrailLimit) {
    std::string bytes;
    // A failure to read or shorten ends the append, so the trail is not grown past its limit
    // instead.
    if ((fault = ReadBytes(name, bytes)) != FileFault::None) return fault;
    if ((fault = Shorten(name, bytes, day)) != FileFault::None) return fault;
  }
  FileHandle handle;
  if ((fault = files.Open(name, FileMode::Append, handle)) != FileFault::None) return fault;
  fault = files.Write(handle, line.data(), line.size());
  // Flushed before success is told, so an entry reported as written survives a crash. The handle
  // is closed whatever happened before.
  if (fault == FileFault::None) fault = files.FlushToDisk(handle);
  const FileFault closed = files.Close(handle);
  return fault != FileFault::None ? fault : closed;
}

}  // namespace

std::string TrailNameOf(const BulletinNames& board) {
  return board.stem.bytes() + std::string(kTrailExtension);
}

// With any value but TrailLock::Take no lock is taken here, and the caller must hold the board's
// lock already.
FileFault AppendToTrail(const BulletinNames& board, const TrailEntry& entry, TrailLock lock) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  if (lock == TrailLock::Take) {
    const FileFault locked = files.Lock(board.lock.bytes(), WaitLimitSeconds(), handle);
    if (locked != FileFault::None) return locked;
  }
  // The first 10 bytes of the entry's own time are its day, which decides the posts that a
  // shortening keeps.
  const FileFault fault =
      AppendLocked(TrailNameOf(board), LineOf(entry), std::string_view(entry.time).substr(0, 10));
  if (lock == TrailLock::Take) (void)files.Unlock(handle);
  return fault;
}

FileFault ReadTrail(const BulletinNames& board, std::vector<TrailEntry>& entries, TrailLock lock) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  if (lock == TrailLock::Take) {
    const FileFault locked = files.Lock(board.lock.bytes(), WaitLimitSeconds(), handle);
    if (locked != FileFault::None) return locked;
  }
  std::string bytes;
  const FileFault fault = ReadBytes(TrailNameOf(board), bytes);
  // The lock covers only the reading; the lines are taken apart from the copy in memory, so other
  // programs are not kept waiting for that.
  if (lock == TrailLock::Take) (void)files.Unlock(handle);
  if (fault != FileFault::None) return fault;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;  // a line a kill cut short
    TrailEntry entry;
    // Lines that do not read as entries are skipped without a fault. Entries are added after those
    // the vector already holds.
    if (EntryOf(std::string_view(bytes).substr(at, end - at), entry)) entries.push_back(entry);
    at = end + 2;
  }
  return FileFault::None;
}

int PostsOnDay(const std::vector<TrailEntry>& entries, std::string_view day, std::string_view name,
               std::string_view address) {
  int count = 0;
  for (const TrailEntry& entry : entries) {
    if (entry.kind != kTrailPosted || !entry.time.starts_with(day)) continue;
    // Either match is enough, and an entry matching both counts once. Posts by "John Smith" and
    // "Mary Ann" from one address count 2 when "JOHN SMITH" is asked for with that address, and 1
    // with an empty one. Empty arguments are left out, or they would match every entry that lacks
    // a name or an address. Addresses are compared as text, so they must be spelled alike.
    if ((!name.empty() && SameCallerName(entry.name, name)) ||
        (!address.empty() && entry.address == address)) {
      ++count;
    }
  }
  return count;
}

}  // namespace corvanto
