#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace corvanto {

/// File services over an in-memory tree, with the faults that the POSIX ones
/// give for the same names: DOS names ("\" or "/" between parts, each part
/// matched without regard to ASCII case, exact spelling first; a drive
/// letter is DeviceUnavailable; a part over 255 bytes or a name over 4095 is
/// AccessError), a current directory, files that stay readable through an
/// open handle after a rename or a delete, hard links for KeepCopy. A lock
/// is never held by anyone else, so Lock never waits; CreateUnique counts
/// up its sixteen hex digits. Installs itself while it lives. Paths that it
/// reports are absolute, with "/" between parts: "/", "/NODE/NEWS.ANS".
class MemoryFileServices final : public FileServices {
 public:
  MemoryFileServices();
  ~MemoryFileServices() override;
  MemoryFileServices(const MemoryFileServices&) = delete;
  MemoryFileServices& operator=(const MemoryFileServices&) = delete;

  /// Creates the directory `name` and every missing one above it; false when
  /// a part is a file or the name has a drive letter.
  bool MakeDirectories(const std::string& name);
  /// Makes `name`, an existing directory, the current one; false otherwise.
  bool ChangeDirectory(const std::string& name);
  /// Writes the whole file `name` in an existing directory; false when the
  /// name cannot be a file there.
  bool Put(const std::string& name, const std::string& bytes);
  /// The bytes of the file `name`; false when there is no such file.
  bool Get(const std::string& name, std::string& bytes) const;
  /// The absolute path that `name` leads to, whether or not something stands
  /// there; "" when the name cannot lead anywhere (a missing directory on
  /// the way, a drive letter).
  std::string PathOf(const std::string& name) const;
  /// Every file, by absolute path, with its bytes.
  std::map<std::string, std::string> Files() const;
  /// Every directory by absolute path, the root "/" included.
  const std::set<std::string>& Directories() const { return directories_; }

  /// Caps the bytes that one Read gives (0: no cap), to try the reader's
  /// handling of short reads.
  void SetReadLimit(std::size_t bytes) { readLimit_ = bytes; }
  /// Handles opened (locks included) and not yet closed.
  std::size_t OpenHandles() const { return handles_.size(); }
  /// Locks taken and not yet let go.
  std::size_t LocksHeld() const { return locks_; }
  /// Calls with a handle that is not open (closed, never given, or opened
  /// without the access the call needs).
  std::size_t BadHandleCalls() const { return badHandleCalls_; }

  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override;
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle, std::string& name) override;
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override;
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileFault Length(FileHandle handle, std::int64_t& length) override;
  FileFault Seek(FileHandle handle, std::int64_t offset) override;
  FileFault StartFlushToDisk(FileHandle handle) override;
  FileFault FlushToDisk(FileHandle handle) override;
  FileFault Close(FileHandle handle) override;
  FileFault Status(const std::string& name, FileStatus& status) override;
  FileFault LinkStatus(const std::string& name, FileStatus& status) override;
  FileFault Remove(const std::string& pattern) override;
  /// There are no links here: every name stands for itself.
  FileFault FinalName(const std::string& name, std::string& finalName) override;
  FileFault Rename(const std::string& from, const std::string& to) override;
  FileFault KeepCopy(const std::string& from, const std::string& to) override;
  FileFault List(const std::string& directory, std::vector<std::string>& names) override;
  FileFault MakeDirectory(const std::string& name) override;
  FileFault RemoveEmptyDirectory(const std::string& name) override;
  FileFault FlushDirectory(const std::string& directory) override;
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override;
  FileFault Unlock(FileHandle handle) override;

 private:
  using Node = std::shared_ptr<std::string>;  // a file's bytes, shared by its links

  /// Where a name leads: `path` is absolute; `kind` says what stands there.
  struct Place {
    FileFault fault = FileFault::None;
    std::string path;
    EntryKind kind = EntryKind::Missing;
    bool early = false;          // the name itself is wrong: a drive letter, an ambiguous part
    bool ambiguous = false;      // several entries differ from a part only in case
    bool onTheWay = false;       // the fault lies before the last part
    bool tooLong = false;        // the last part is longer than a name can be
    bool throughFile = false;    // PathNotFound because a file stood where a directory should
    bool endsInName = false;     // the last part is a name, not ".", ".." or none
    bool trailingSlash = false;  // the name ends with a separator
  };
  struct OpenFile {
    Node node;
    bool reads = false;
    bool writes = false;
    bool lock = false;
    bool appends = false;  // every write goes to the end
    std::size_t position = 0;
  };

  Place Locate(const std::string& name) const;
  /// The one entry of `directory` that `part` names: the exact spelling,
  /// else the only one equal without regard to case; "" when none, and
  /// AccessError in `fault` when several are.
  std::string FindEntry(const std::string& directory, const std::string& part,
                        FileFault& fault) const;
  std::vector<std::string> EntriesOf(const std::string& directory) const;
  EntryKind KindAt(const std::string& path) const;
  /// The fault of a name that leads nowhere, as ENOENT gives it for `path`:
  /// FileNotFound in an existing directory, PathNotFound otherwise.
  FileFault MissingFault(const std::string& path) const;
  static bool CreatesThroughSlash(const Place& place);
  /// The fault of a rename or link whose source is missing.
  FileFault MissingSourceFault(const Place& target) const;
  OpenFile* Handle(FileHandle handle);
  FileHandle NewHandle(OpenFile open);

  std::set<std::string> directories_;
  std::map<std::string, Node> files_;
  std::map<std::intptr_t, OpenFile> handles_;
  std::string current_ = "/";
  std::intptr_t nextHandle_ = 3;
  std::size_t readLimit_ = 0;
  std::size_t locks_ = 0;
  std::size_t badHandleCalls_ = 0;
  std::size_t uniqueCounter_ = 0;
};

}  // namespace corvanto
