/*
 * Keeps a tree of directories and files in memory and answers file calls with the faults a POSIX
 * host would give. Directories and files are keyed by absolute path, and a file's bytes sit in a
 * shared string, so an open handle or a second name keeps them after one name goes. Calls that
 * take a name mostly resolve it with Locate first; the flags in the resulting Place then decide
 * which fault comes first. Open, CreateUnique and Lock turn a file into a numbered handle, which
 * Read, Write and Close look up again. One object serves as the installed file services from its
 * constructor to its destructor.
 */
#include "support/MemoryFileServices.h"

#include <algorithm>
#include <cstring>

#include "platform/DosNames.h"

namespace corvanto {
namespace {

// The limits of the host: a longer part or name gives ENAMETOOLONG there.
constexpr std::size_t kLongestPart = 255;
constexpr std::size_t kLongestName = 4095;
// Bounds the search in CreateUnique, so a directory full of taken names ends in a fault instead of
// an endless loop.
constexpr int kUniqueAttempts = 64;
// Sixteen digits of four bits hold a 64-bit counter in full.
constexpr int kUniqueDigits = 16;

// The root already ends in a separator: "/" and "A" give "/A". A doubled slash would be another
// key in the maps and never be found.
std::string Join(const std::string& directory, const std::string& part) {
  return directory == "/" ? "/" + part : directory + "/" + part;
}

// "/A/B" gives "/A" and "/A" gives "/". The root is its own parent, so ".." at the top stays
// there.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole string comes back.
std::string BaseOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// True for the directory itself and for what lies below it. The separator is checked after the
// prefix, so "/AB" is not inside "/A".
bool Inside(const std::string& path, const std::string& directory) {
  return path == directory ||
         (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
          (directory == "/" || path[directory.size()] == '/'));
}

// Needs a path for which Inside(path, from) holds: "/A/B" moved from "/A" to "/C" gives "/C/B",
// and "/A" itself gives "/C".
std::string Moved(const std::string& path, const std::string& from, const std::string& to) {
  return to + path.substr(from.size());
}

}  // namespace

MemoryFileServices::MemoryFileServices() {
  // The root has to be in the set before any look-up, as KindAt would otherwise call "/" missing.
  directories_.insert("/");
  UseFileServices(this);
}

MemoryFileServices::~MemoryFileServices() { UseFileServices(nullptr); }

// Walks the parts itself instead of calling Locate, which stops at the first missing directory,
// the very thing to be created here. Directories made before a part fails stay in the tree.
bool MemoryFileServices::MakeDirectories(const std::string& name) {
  if (HasDriveLetter(name) || name.size() > kLongestName) return false;
  std::string wanted = name;
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  std::string path = !wanted.empty() && wanted[0] == '/' ? "/" : current_;
  std::size_t at = 0;
  // The bound includes the size, so the last part is taken even without a separator behind it;
  // `at` then becomes size + 1 and ends the loop. "A//B" gives "A", "" and "B", and the empty part
  // is passed over.
  while (at <= wanted.size()) {
    std::size_t end = wanted.find('/', at);
    if (end == std::string::npos) end = wanted.size();
    const std::string part = wanted.substr(at, end - at);
    if (part == "..") {
      path = ParentOf(path);
    } else if (!part.empty() && part != ".") {
      if (part.size() > kLongestPart) return false;
      FileFault fault = FileFault::None;
      const std::string entry = FindEntry(path, part, fault);
      if (fault != FileFault::None) return false;
      // An entry that is already there keeps its own spelling: with "/Node" present, "NODE/X"
      // creates "/Node/X" and no second directory.
      path = Join(path, entry.empty() ? part : entry);
      const EntryKind kind = KindAt(path);
      if (kind == EntryKind::File) return false;
      if (kind == EntryKind::Missing) directories_.insert(path);
    }
    at = end + 1;
  }
  return true;
}

bool MemoryFileServices::ChangeDirectory(const std::string& name) {
  const Place place = Locate(name);
  if (place.fault != FileFault::None || place.kind != EntryKind::Directory) return false;
  // The resolved path is stored, absolute and in the tree's spelling, since relative names are
  // joined to it later.
  current_ = place.path;
  return true;
}

bool MemoryFileServices::Put(const std::string& name, const std::string& bytes) {
  const Place place = Locate(name);
  if (place.fault != FileFault::None || place.kind == EntryKind::Directory) return false;
  // A new name gets a null node from operator[], filled in below. An existing node is kept and
  // only its bytes change, so open handles and other names of the file see the new contents.
  Node& node = files_[place.path];
  if (!node) node = std::make_shared<std::string>();
  *node = bytes;
  return true;
}

bool MemoryFileServices::Get(const std::string& name, std::string& bytes) const {
  const Place place = Locate(name);
  if (place.fault != FileFault::None || place.kind != EntryKind::File) return false;
  bytes = *files_.at(place.path);
  return true;
}

std::string MemoryFileServices::PathOf(const std::string& name) const {
  const Place place = Locate(name);
  return place.fault == FileFault::None ? place.path : "";
}

// Copies the bytes, so the result is a snapshot. A file with two names is listed under both.
std::map<std::string, std::string> MemoryFileServices::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : files_) files.emplace(path, *node);
  return files;
}

// Walks the name part by part from the root or the current directory, keeping `path` and `kind`
// true for the parts taken so far. A missing last part is no fault: `kind` is then Missing and
// `path` tells where it would stand. An empty name leads to the current directory, with endsInName
// false.
MemoryFileServices::Place MemoryFileServices::Locate(const std::string& name) const {
  Place place;
  if (HasDriveLetter(name)) {
    place.fault = FileFault::DeviceUnavailable;  // no drive units here
    place.early = true;
    return place;
  }
  std::string wanted = name;
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  // Checked on the whole name before the walk, so an overlong name fails in the same way whatever
  // its parts are.
  if (wanted.size() > kLongestName) {
    place.fault = FileFault::AccessError;
    place.early = true;
    return place;
  }
  place.path = !wanted.empty() && wanted[0] == '/' ? "/" : current_;
  place.kind = EntryKind::Directory;
  place.trailingSlash = !wanted.empty() && wanted.back() == '/';
  std::size_t at = 0;
  while (at <= wanted.size()) {
    std::size_t end = wanted.find('/', at);
    if (end == std::string::npos) end = wanted.size();
    const std::string part = wanted.substr(at, end - at);
    if (!part.empty()) {
      // A file, or a name that is not there, cannot hold further parts.
      if (place.kind != EntryKind::Directory) {
        place.fault = FileFault::PathNotFound;
        place.throughFile = place.kind == EntryKind::File;
        place.onTheWay = true;
        return place;
      }
      if (part.size() > kLongestPart) {
        // ENAMETOOLONG, which a look-up of the last part meets only after
        // the directories on the way.
        place.fault = FileFault::AccessError;
        // Only separators after the long part still leave it the last one. With a long part L,
        // "L/" is tooLong, while "L/X" is onTheWay.
        place.onTheWay = wanted.find_first_not_of('/', end) != std::string::npos;
        place.tooLong = !place.onTheWay;
        // Path and kind are filled in despite the fault, because MissingSourceFault and
        // MakeDirectory go on to use them for a long last part.
        place.path = Join(place.path, part);
        place.kind = EntryKind::Missing;
        place.endsInName = true;
        return place;
      }
      // Overwritten by each part, so the last one that is not empty decides: "A/.." ends in no
      // name, "../A" does.
      place.endsInName = part != "." && part != "..";
      // Stepping up needs no new look at the kind: the check above has shown that `path` is a
      // directory, and so is its parent.
      if (part == "..") {
        place.path = ParentOf(place.path);
      } else if (part != ".") {
        // FindEntry writes straight into place.fault; an ambiguous part is the one case in which
        // it does so.
        const std::string entry = FindEntry(place.path, part, place.fault);
        if (place.fault != FileFault::None) {
          place.early = place.ambiguous = true;
          return place;
        }
        // A found entry brings its stored spelling, a missing one keeps the spelling given, which
        // is the name a later creation uses.
        place.path = Join(place.path, entry.empty() ? part : entry);
        place.kind = KindAt(place.path);
      }
    }
    at = end + 1;
  }
  // Here the fault belongs to the last part, so onTheWay stays false. CreatesThroughSlash, Rename
  // and MakeDirectory rely on that to tell "NEW/" from "NEW/X".
  if (place.trailingSlash && place.kind != EntryKind::Directory) {
    place.fault = FileFault::PathNotFound;
    place.throughFile = place.kind == EntryKind::File;
  }
  return place;
}

std::string MemoryFileServices::FindEntry(const std::string& directory, const std::string& part,
                                          FileFault& fault) const {
  std::string match;
  switch (FindDosEntry(EntriesOf(directory), part, match)) {
    case DosEntryMatch::One:
      return match;
    case DosEntryMatch::Several:
      fault = FileFault::AccessError;  // which one is meant?
      return "";
    case DosEntryMatch::None:
      break;
  }
  return "";
}

// Searches the whole tree for paths whose parent is `directory`, which must be in the stored
// spelling. Directories come first, then files, each group in path order.
std::vector<std::string> MemoryFileServices::EntriesOf(const std::string& directory) const {
  std::vector<std::string> names;
  for (const std::string& path : directories_) {
    // The root is its own parent and would otherwise appear in its own listing under an empty
    // name.
    if (path != "/" && ParentOf(path) == directory) names.push_back(BaseOf(path));
  }
  for (const auto& entry : files_) {
    if (ParentOf(entry.first) == directory) names.push_back(BaseOf(entry.first));
  }
  return names;
}

// Compares exact keys, case included; matching without regard to case is done earlier, in
// FindEntry.
EntryKind MemoryFileServices::KindAt(const std::string& path) const {
  if (directories_.count(path) != 0) return EntryKind::Directory;
  if (files_.count(path) != 0) return EntryKind::File;
  return EntryKind::Missing;
}

FileFault MemoryFileServices::MissingFault(const std::string& path) const {
  return KindAt(ParentOf(path)) == EntryKind::Directory ? FileFault::FileNotFound
                                                        : FileFault::PathNotFound;
}

// Counts a miss before returning null, so callers add to the count only for a handle that is open
// but lacks the access. The pointer holds until that handle is erased, as map elements do not
// move.
MemoryFileServices::OpenFile* MemoryFileServices::Handle(FileHandle handle) {
  const auto found = handles_.find(handle.value);
  if (found != handles_.end()) return &found->second;
  ++badHandleCalls_;
  return nullptr;
}

FileHandle MemoryFileServices::NewHandle(OpenFile open) {
  const std::intptr_t value = nextHandle_++;  // never reused: a stale handle stays stale
  handles_.emplace(value, std::move(open));
  return FileHandle{value};
}

bool MemoryFileServices::CreatesThroughSlash(const Place& place) {
  // open(2) with O_CREAT says EISDIR for a name that ends with a separator.
  return place.fault == FileFault::PathNotFound && place.trailingSlash && !place.onTheWay;
}

FileFault MemoryFileServices::Open(const std::string& name, FileMode mode, FileHandle& handle) {
  // There are no links here, so the no-link modes open as the others.
  const bool reads = mode == FileMode::Read || mode == FileMode::ReadNoLink;
  const Place place = Locate(name);
  // Comes before the general fault check, which would return PathNotFound for a creating open of
  // "NEW/".
  if (!reads && CreatesThroughSlash(place)) return FileFault::AccessError;
  if (place.fault != FileFault::None) return place.fault;
  if (place.kind == EntryKind::Directory) return FileFault::AccessError;
  if (place.kind == EntryKind::Missing) {
    if (reads) return MissingFault(place.path);
    files_[place.path] = std::make_shared<std::string>();
  }
  // Refers to the entry in the map, which exists by now: either it was found, or it was created
  // empty just above.
  const Node& node = files_[place.path];
  // Empties the shared string itself, so other handles and other names of the file see it empty
  // too. Append and the read-write mode keep the bytes.
  if (mode == FileMode::Write || mode == FileMode::WriteNoLink) node->clear();
  OpenFile open;
  open.node = node;
  open.reads = reads || mode == FileMode::ReadWrite;
  open.writes = !reads;
  open.appends = mode == FileMode::Append;
  handle = NewHandle(std::move(open));
  return FileFault::None;
}

FileFault MemoryFileServices::CreateUnique(const std::string& directory, const std::string& stem,
                                           const std::string& suffix, FileHandle& handle,
                                           std::string& name) {
  const Place place = Locate(directory);
  if (place.fault != FileFault::None) return place.fault;
  if (place.kind != EntryKind::Directory) return FileFault::PathNotFound;
  // Fills the tail from the right, four bits at a time: a count of 26 gives A, then 1, after
  // fourteen zeros.
  static const char kDigits[] = "0123456789ABCDEF";
  for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
    std::string tail(kUniqueDigits, '0');
    // The counter belongs to the object and moves on even when a name is taken, so a later call
    // does not try the same numbers again. The first tail ends in 1.
    std::size_t count = ++uniqueCounter_;
    for (int digit = kUniqueDigits - 1; digit >= 0 && count != 0; --digit, count >>= 4) {
      tail[static_cast<std::size_t>(digit)] = kDigits[count & 0xF];
    }
    const std::string file = stem + tail + suffix;
    if (file.size() > kLongestPart) return FileFault::AccessError;
    const std::string path = Join(place.path, file);
    if (KindAt(path) != EntryKind::Missing) continue;  // only an exact name is taken
    const Node& node = files_[path] = std::make_shared<std::string>();
    OpenFile open;
    open.node = node;
    open.writes = true;
    handle = NewHandle(std::move(open));
    // Joined as given, without a separator in between, so `directory` has to be empty or end in
    // one for `name` to lead to the new file.
    name = directory + file;
    return FileFault::None;
  }
  return FileFault::AccessError;
}

FileFault MemoryFileServices::Read(FileHandle handle, char* buffer, std::size_t capacity,
                                   std::size_t& got) {
  OpenFile* open = Handle(handle);
  if (!open || !open->reads) {
    // The handle is open but not for reading; Handle has counted the other case already.
    if (open) ++badHandleCalls_;
    return FileFault::DeviceIoError;  // EBADF
  }
  const std::string& bytes = *open->node;
  // A position at or past the end gives 0 instead of an unsigned wrap. With 10 bytes, position 8
  // and capacity 4, the count is 2.
  std::size_t count = open->position < bytes.size() ? bytes.size() - open->position : 0;
  count = std::min(count, capacity);
  if (readLimit_ != 0) count = std::min(count, readLimit_);
  if (count != 0) std::memcpy(buffer, bytes.data() + open->position, count);
  open->position += count;
  // Zero with no fault is how the end of the file shows. On a fault `got` is left untouched.
  got = count;
  return FileFault::None;
}

FileFault MemoryFileServices::Write(FileHandle handle, const char* bytes, std::size_t size) {
  OpenFile* open = Handle(handle);
  if (!open || !open->writes) {
    if (open) ++badHandleCalls_;
    return FileFault::DeviceIoError;  // EBADF
  }
  std::string& file = *open->node;
  // Done at each write, so bytes that another handle has added meanwhile are not overwritten.
  if (open->appends) open->position = file.size();
  // A write past the end fills the gap with zero bytes: for 3 bytes, position 5 and size 2, the
  // file grows to 7 and bytes 3 and 4 are zero.
  if (file.size() < open->position + size) file.resize(open->position + size, '\0');
  // Replaces exactly as many bytes as it puts in, so the length set above stays.
  file.replace(open->position, size, bytes, size);
  open->position += size;
  return FileFault::None;
}

FileFault MemoryFileServices::Length(FileHandle handle, std::int64_t& length) {
  OpenFile* open = Handle(handle);
  if (!open) return FileFault::DeviceIoError;
  length = static_cast<std::int64_t>(open->node->size());
  return FileFault::None;
}

FileFault MemoryFileServices::Seek(FileHandle handle, std::int64_t offset) {
  OpenFile* open = Handle(handle);
  if (!open || offset < 0) return FileFault::DeviceIoError;
  // May lie past the end: the file does not grow here, only at a later Write, and Read gives 0
  // bytes there.
  open->position = static_cast<std::size_t>(offset);
  return FileFault::None;
}

FileFault MemoryFileServices::StartFlushToDisk(FileHandle handle) {
  // Nothing has to reach a disk; the look-up remains so that a bad handle is counted and reported.
  return Handle(handle) ? FileFault::None : FileFault::DeviceIoError;
}

FileFault MemoryFileServices::FlushToDisk(FileHandle handle) {
  return Handle(handle) ? FileFault::None : FileFault::DeviceIoError;
}

FileFault MemoryFileServices::Close(FileHandle handle) {
  // As close(2): a handle that is not open gives EBADF, which is not
  // reported; only the count of bad calls tells.
  const OpenFile* open = Handle(handle);
  if (!open) return FileFault::None;
  // Read before the erase, which destroys the entry that `open` points to.
  if (open->lock) --locks_;
  handles_.erase(handle.value);
  return FileFault::None;
}

FileFault MemoryFileServices::Status(const std::string& name, FileStatus& status) {
  const Place place = Locate(name);
  if (place.fault != FileFault::None) return place.fault;
  // A missing name is an answer here and not a fault: the kind is Missing, the length 0 and the
  // result None.
  status.kind = place.kind;
  status.length =
      place.kind == EntryKind::File ? static_cast<std::int64_t>(files_[place.path]->size()) : 0;
  return FileFault::None;
}

// The memory holds no links: a name stands for what it holds.
FileFault MemoryFileServices::LinkStatus(const std::string& name, FileStatus& status) {
  return Status(name, status);
}

FileFault MemoryFileServices::Remove(const std::string& pattern) {
  const Place place = Locate(pattern);
  if (place.fault != FileFault::None) return place.fault;
  const std::string last = BaseOf(place.path);
  std::string given = pattern;
  std::replace(given.begin(), given.end(), '\\', '/');
  // The last part as the caller gave it decides whether this is a pattern; place.path may already
  // hold the spelling of an entry.
  const std::string wanted = given.substr(given.find_last_of('/') + 1);
  // A file that bears the very name is the one meant, ? and * and all.
  if (!HasDosWildcard(wanted) || place.kind == EntryKind::File) {
    if (place.kind == EntryKind::Missing) return MissingFault(place.path);
    if (place.kind == EntryKind::Directory) return FileFault::AccessError;  // EISDIR
    // Drops this one name. The bytes live on while a handle or another name shares the node.
    files_.erase(place.path);
    return FileFault::None;
  }
  const std::string directory = ParentOf(place.path);
  // Joined from entries that exist, so each match is a full key. Directories may be among them;
  // erasing such a path from files_ does nothing.
  std::vector<std::string> matches;
  for (const std::string& entry : EntriesOf(directory)) {
    if (MatchesDosPattern(entry, last)) matches.push_back(Join(directory, entry));
  }
  if (matches.empty()) return FileFault::FileNotFound;
  for (const std::string& match : matches) files_.erase(match);  // a pattern deletes files only
  return FileFault::None;
}

FileFault MemoryFileServices::MissingSourceFault(const Place& target) const {
  // The host reports a missing source under the target's name (ENOENT).
  if (target.onTheWay || (target.fault != FileFault::None && !target.tooLong)) {
    return FileFault::PathNotFound;
  }
  return MissingFault(target.path);
}

FileFault MemoryFileServices::FinalName(const std::string& name, std::string& finalName) {
  // Only the name itself can be wrong here, as in the host's look-up.
  if (HasDriveLetter(name)) return FileFault::DeviceUnavailable;
  if (Locate(name).ambiguous) return FileFault::AccessError;
  finalName = name;
  return FileFault::None;
}

// Checks the two places in a fixed order and changes the tree only once all of them have passed,
// so a fault leaves it as it was.
FileFault MemoryFileServices::Rename(const std::string& from, const std::string& to) {
  const Place source = Locate(from);
  const Place target = Locate(to);
  // In the order in which rename(2) finds them: the directories on the way,
  // ".", ".." or no name at either end (EBUSY), the source itself, the
  // target's name, trailing separators, then what stands at the target.
  if (source.early) return source.fault;
  if (target.early) return target.fault;
  if (source.onTheWay) {
    // A missing directory before the source's last part is reported by way of the target, but a
    // file in that position or a part that is too long keeps its own fault.
    if (source.fault != FileFault::PathNotFound || source.throughFile) return source.fault;
    return MissingSourceFault(target);
  }
  if (target.onTheWay) return target.fault;
  if (!source.endsInName || !target.endsInName) return FileFault::PermissionDenied;
  if (source.tooLong) return source.fault;
  if (source.kind == EntryKind::Missing) return MissingSourceFault(target);
  if (target.tooLong) return target.fault;
  if (source.kind == EntryKind::File) {
    if (source.trailingSlash || target.trailingSlash) return FileFault::PathNotFound;  // ENOTDIR
  } else if (target.trailingSlash && target.kind == EntryKind::File) {
    return FileFault::PathNotFound;  // ENOTDIR
  }
  // Names are matched without regard to case, so with "/a.txt" there, renaming it to "A.TXT" finds
  // the same path and keeps the old spelling.
  if (source.path == target.path) return FileFault::None;
  // Equal paths are gone by now, so this is a directory moved below itself, such as "/A" to
  // "/A/B".
  if (Inside(target.path, source.path)) return FileFault::DeviceIoError;  // EINVAL
  // The target is a directory that holds the source, so it cannot be empty.
  if (Inside(source.path, target.path)) return FileFault::DeviceIoError;  // ENOTEMPTY
  if (source.kind == EntryKind::File) {
    if (target.kind == EntryKind::Directory) return FileFault::AccessError;  // EISDIR
    // Held by value: erasing the old name would otherwise release the bytes before the new name
    // takes them.
    const Node node = files_[source.path];
    // Two names of one file: rename(2) leaves both in place.
    if (target.kind == EntryKind::File && files_[target.path] == node) return FileFault::None;
    files_.erase(source.path);
    files_[target.path] = node;
    return FileFault::None;
  }
  // A directory moves with everything in it.
  if (target.kind == EntryKind::File) return FileFault::PathNotFound;  // ENOTDIR
  if (target.kind == EntryKind::Directory && !EntriesOf(target.path).empty()) {
    return FileFault::DeviceIoError;  // ENOTEMPTY
  }
  // Keys in a set or map cannot change in place, so both are built anew and swapped in at the end.
  // Moving "/A" to "/C" turns "/A/B/F" into "/C/B/F"; paths outside "/A" are copied as they are.
  std::set<std::string> directories;
  for (const std::string& path : directories_) {
    if (path == target.path) continue;
    directories.insert(Inside(path, source.path) ? Moved(path, source.path, target.path) : path);
  }
  std::map<std::string, Node> files;
  for (const auto& [path, node] : files_) {
    files.emplace(Inside(path, source.path) ? Moved(path, source.path, target.path) : path, node);
  }
  directories_ = std::move(directories);
  files_ = std::move(files);
  // The current directory follows the move, or relative names would start from a path that is
  // gone.
  if (Inside(current_, source.path)) current_ = Moved(current_, source.path, target.path);
  return FileFault::None;
}

FileFault MemoryFileServices::KeepCopy(const std::string& from, const std::string& to) {
  const Place source = Locate(from);
  const Place target = Locate(to);
  // link(2) looks up the whole source first, then the target's directory.
  if (source.early) return source.fault;
  if (target.early) return target.fault;
  // Unlike in Rename, any fault of the source counts before the target's directories are looked
  // at, a trailing separator included.
  if (source.fault != FileFault::None) {
    if (source.fault != FileFault::PathNotFound || source.throughFile) return source.fault;
    return MissingSourceFault(target);
  }
  if (source.kind == EntryKind::Missing) return MissingSourceFault(target);
  if (target.onTheWay) return target.fault;
  // Whatever stands at the target stops the call, even if the name ends in a separator, so an
  // existing file is never replaced.
  if (target.kind != EntryKind::Missing || !target.endsInName) {
    return FileFault::AccessError;  // EEXIST
  }
  if (target.fault != FileFault::None) return target.fault;  // too long, or a trailing separator
  if (source.kind == EntryKind::Directory) return FileFault::AccessError;  // EPERM, then EISDIR
  // Copies the pointer and not the bytes: a write under one name shows under the other, and
  // removing one leaves the other.
  files_[target.path] = files_[source.path];  // a hard link: one file, two names
  return FileFault::None;
}

FileFault MemoryFileServices::List(const std::string& directory, std::vector<std::string>& names) {
  const Place place = Locate(directory);
  if (place.fault != FileFault::None) return place.fault;
  if (place.kind != EntryKind::Directory) return FileFault::PathNotFound;
  names = EntriesOf(place.path);
  return FileFault::None;
}

FileFault MemoryFileServices::MakeDirectory(const std::string& name) {
  const Place place = Locate(name);
  // A missing name with a trailing separator carries PathNotFound but neither flag, so "NEW/"
  // passes and is created as "NEW".
  if (place.early || place.onTheWay) return place.fault;
  if (place.kind != EntryKind::Missing || !place.endsInName)
    return FileFault::AccessError;  // EEXIST
  if (place.tooLong) return place.fault;
  directories_.insert(place.path);
  return FileFault::None;
}

FileFault MemoryFileServices::RemoveEmptyDirectory(const std::string& name) {
  const Place place = Locate(name);
  if (place.fault != FileFault::None) return place.fault;
  if (place.kind == EntryKind::Missing) return MissingFault(place.path);
  if (place.kind != EntryKind::Directory) return FileFault::PathNotFound;  // ENOTDIR
  // The root has to stay, since look-ups start from it, and a directory that still has entries
  // would leave them without a parent.
  if (place.path == "/" || !EntriesOf(place.path).empty()) return FileFault::AccessError;
  directories_.erase(place.path);
  return FileFault::None;
}

FileFault MemoryFileServices::FlushDirectory(const std::string& directory) {
  const Place place = Locate(directory);
  if (place.fault != FileFault::None) return place.fault;
  return place.kind == EntryKind::Directory ? FileFault::None : FileFault::PathNotFound;
}

FileFault MemoryFileServices::Lock(const std::string& name, int /*waitSeconds*/,
                                   FileHandle& handle) {
  const Place place = Locate(name);
  if (CreatesThroughSlash(place)) return FileFault::AccessError;
  if (place.fault != FileFault::None) return place.fault;
  if (place.kind == EntryKind::Directory) return FileFault::AccessError;  // EISDIR
  // Creates the file when it is missing but leaves existing bytes alone, so locking does not empty
  // a file.
  Node& node = files_[place.path];
  if (!node) node = std::make_shared<std::string>();
  OpenFile open;
  open.node = node;
  open.reads = open.writes = open.lock = true;
  handle = NewHandle(std::move(open));
  // Paired with the decrement in Unlock or Close; either one releases the lock, guided by the
  // `lock` flag of the handle.
  ++locks_;
  return FileFault::None;
}

FileFault MemoryFileServices::Unlock(FileHandle handle) {
  const OpenFile* open = Handle(handle);
  if (!open) return FileFault::None;
  if (open->lock) --locks_;
  handles_.erase(handle.value);
  return FileFault::None;
}

}  // namespace corvanto
