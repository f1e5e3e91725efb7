#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/HostStop.h"
#include "platform/RandomBits.h"
#include "platform/posix/FaultFromErrno.h"
#include "platform/posix/SystemUsers.h"

namespace corvanto {
namespace {

constexpr std::size_t kCopyBlock = 1 << 20;
constexpr int kUniqueAttempts = 64;

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// Turns a DOS name into a path of this system: "\" becomes "/", and each
// part that exists under another case is taken under its own spelling.
FileFault HostPath(const std::string& name, std::string& path) {
  if (HasDriveLetter(name)) return FileFault::DeviceUnavailable;  // no drive units here
  std::string wanted = name;
  for (char& byte : wanted) {
    if (byte == '\\') byte = '/';
  }
  path.clear();
  std::size_t at = 0;
  if (!wanted.empty() && wanted[0] == '/') {
    path.assign(1, '/');
    at = 1;
  }
  bool searching = true;  // once a part is missing, the rest cannot exist
  while (at <= wanted.size()) {
    std::size_t end = wanted.find('/', at);
    if (end == std::string::npos) end = wanted.size();
    std::string part = wanted.substr(at, end - at);
    const bool last = end == wanted.size();
    if (!part.empty()) {
      const std::string base = path.empty() ? "." : path;
      std::string candidate = path + part;
      if (searching && part != "." && part != ".." && !Exists(candidate)) {
        std::vector<std::string> entries;
        if (DIR* directory = ::opendir(base.c_str())) {
          while (const dirent* entry = ::readdir(directory)) entries.emplace_back(entry->d_name);
          ::closedir(directory);
        }
        std::string match;
        const DosEntryMatch found = FindDosEntry(entries, part, match);
        if (found == DosEntryMatch::Several) return FileFault::AccessError;  // which one is meant?
        if (found == DosEntryMatch::One) {
          candidate = path + match;
        } else {
          searching = false;
        }
      }
      path = candidate;
    }
    if (last) break;
    if (!path.empty() && path.back() != '/') path += '/';
    at = end + 1;
  }
  if (path.empty()) path.assign(1, '.');
  return FileFault::None;
}

namespace {

// A file this run has just created in `path`'s directory takes the
// directory's owner and group when the run is root's and the directory is
// another user's. On another user's board root works as that user
// (BoardUser.h), so this is for a board of root's own whose log or web
// directory belongs to another user: that user can still change the file.
void AdoptDirectoryOwner(int descriptor, const std::string& path) {
  if (::geteuid() != 0) return;
  struct stat directory {};
  if (::stat(DirectoryOf(path).c_str(), &directory) != 0 || directory.st_uid == 0) return;
  (void)::fchown(descriptor, directory.st_uid, directory.st_gid);
}

// Opens `path` with `flags`, creating it when missing; `created` tells
// whether this open made it. An existing file or link is opened as `flags`
// alone would open it.
int OpenCreating(const std::string& path, int flags, mode_t mode, bool& created) {
  const int made = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
  created = made >= 0;
  if (made >= 0 || errno != EEXIST) return made;
  const int opened = ::open(path.c_str(), flags & ~O_CREAT);
  if (opened >= 0 || errno != ENOENT) return opened;
  // A link to nothing (or a file deleted between the two opens): opened as
  // it always was, creating what the link names.
  return ::open(path.c_str(), flags, mode);
}

// A new lock opens for every user who may post: the directory's owner
// (root works on another user's board as that user, so the run that made it
// is the owner's) and, where the directory is group-writable, its group,
// whatever the umask of the run that made it.
void OpenLockToPosters(int descriptor, const std::string& path) {
  struct stat directory {};
  struct stat lock {};
  if (::stat(DirectoryOf(path).c_str(), &directory) != 0 || ::fstat(descriptor, &lock) != 0) {
    return;
  }
  mode_t mode = (lock.st_mode & 07777) | S_IRUSR | S_IWUSR;
  if ((directory.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
  if (mode != (lock.st_mode & 07777)) (void)::fchmod(descriptor, mode);
}

std::string RandomTail() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string tail;
  std::uint64_t bits = UnpredictableBits();
  for (int digit = 0; digit < 16; ++digit, bits >>= 4) tail += kDigits[bits & 0xF];
  return tail;
}

int Descriptor(FileHandle handle) { return static_cast<int>(handle.value); }

#ifdef F_OFD_SETLK
// An open-file-description lock over the whole file, now and as it grows.
// It belongs to the open file, as flock does, so closing another descriptor
// of the same file does not drop it (a classic record lock would go), and
// unlike flock it meets the record locks that Wine and Samba take for
// Windows nodes and that NFS clients take, so a Linux node and a Windows
// node on one shared directory exclude each other. `wait`: until it is free.
bool LockWhole(int descriptor, bool wait) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file
  return ::fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole) == 0;
}

void UnlockWhole(int descriptor) {
  struct flock whole {};
  whole.l_type = F_UNLCK;
  whole.l_whence = SEEK_SET;
  (void)::fcntl(descriptor, F_OFD_SETLK, &whole);
}
#else
// No open-file-description locks on this system: flock, which also belongs
// to the open file.
bool LockWhole(int descriptor, bool wait) {
  return ::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0;
}

void UnlockWhole(int descriptor) { (void)::flock(descriptor, LOCK_UN); }
#endif

// The fault of a lock call that failed with `error`: a file system that
// cannot lock files says so in several ways.
FileFault LockFault(int error, const std::string& path) {
  switch (error) {
    case ENOLCK:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case ENOSYS:
    case EINVAL:
      return FileFault::LocksUnavailable;
    default:
      return FaultFromErrno(error, path);
  }
}

// How often a lock wait looks whether the host asked to stop.
constexpr std::chrono::milliseconds kStopSlice{200};

// A wait for the lock that the system wakes the moment the lock is free.
// The system's blocking call has no deadline, so it runs on a thread of its
// own, one for the whole wait; at the deadline, or once the host asks to
// stop, the wait is given up and the thread, once it gets the lock after
// all, lets it go and closes the file. Only then is a thread left behind:
// a caller that waits long keeps one request for the lock, not one a slice.
class LockWait {
 public:
  // 0 once `descriptor` holds the lock; the error of the lock call;
  // EWOULDBLOCK at the deadline or EINTR at the host's stop (the
  // descriptor then belongs to the thread).
  static int Until(int descriptor, std::chrono::steady_clock::time_point deadline) {
    const auto wait = std::make_shared<LockWait>();
    std::thread([wait, descriptor] {
      int error = 0;
      while (!LockWhole(descriptor, true)) {
        if (errno != EINTR) {
          error = errno;
          break;
        }
      }
      const std::lock_guard<std::mutex> guard(wait->mutex_);
      if (wait->abandoned_) {
        if (error == 0) UnlockWhole(descriptor);
        ::close(descriptor);
        return;
      }
      wait->error_ = error;
      wait->ended_ = true;
      wait->ended.notify_one();
    }).detach();
    std::unique_lock<std::mutex> guard(wait->mutex_);
    int given = EWOULDBLOCK;
    while (!wait->ended_ && std::chrono::steady_clock::now() < deadline) {
      const auto slice = std::min(deadline, std::chrono::steady_clock::now() + kStopSlice);
      wait->ended.wait_until(guard, slice, [&] { return wait->ended_; });
      if (!wait->ended_ && HostStopRequested()) {
        given = EINTR;
        break;
      }
    }
    if (!wait->ended_) {
      wait->abandoned_ = true;
      return given;
    }
    return wait->error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended;
  bool ended_ = false;
  bool abandoned_ = false;
  int error_ = 0;
};

class PosixFileServices final : public FileServices {
 public:
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    const bool reads = mode == FileMode::Read || mode == FileMode::ReadNoLink;
    int flags = reads                         ? O_RDONLY
                : mode == FileMode::Append    ? O_WRONLY | O_CREAT | O_APPEND
                : mode == FileMode::ReadWrite ? O_RDWR | O_CREAT
                                              : O_WRONLY | O_CREAT | O_TRUNC;
    if (mode == FileMode::ReadNoLink || mode == FileMode::WriteNoLink) flags |= O_NOFOLLOW;
    // Only a regular file is opened. What stands there is looked at first,
    // so a device is never opened at all; the open itself never waits
    // (O_NONBLOCK: a FIFO with nobody at its other end would hold the run,
    // and the board's lock with it, for good) and what it opened is looked
    // at again, since the name may have changed between the two.
    struct stat status {};
    const bool exists = (flags & O_NOFOLLOW) != 0 ? ::lstat(path.c_str(), &status) == 0
                                                  : ::stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
      // The system's words for it: a directory is one, anything else no
      // file this program may open.
      errno = S_ISDIR(status.st_mode) ? EISDIR : EPERM;
      return FileFault::AccessError;
    }
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = false;
    const int descriptor = (flags & O_CREAT) != 0 ? OpenCreating(path, flags, 0666, created)
                                                  : ::open(path.c_str(), flags);  // takes no lock
    if (descriptor < 0) return FaultFromErrno(errno, path);  // ELOOP: a link, where none may be
    if (created) AdoptDirectoryOwner(descriptor, path);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
      ::close(descriptor);
      errno = S_ISDIR(status.st_mode) ? EISDIR : EPERM;
      return FileFault::AccessError;
    }
    handle.value = descriptor;
    return FileFault::None;
  }

  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    std::string path;
    if (FileFault fault = HostPath(directory, path); fault != FileFault::None) return fault;
    if (path.back() != '/') path += '/';
    for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
      const std::string file = stem + RandomTail() + suffix;
      // O_EXCL with O_NOFOLLOW: a file or link planted under this name is never opened.
      const int descriptor =
          ::open((path + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (descriptor >= 0) {
        AdoptDirectoryOwner(descriptor, path + file);
        handle.value = descriptor;
        name = directory + file;
        return FileFault::None;
      }
      if (errno != EEXIST) return FaultFromErrno(errno, path + file);
    }
    return FileFault::AccessError;
  }

  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    for (;;) {
      const ssize_t count = ::read(Descriptor(handle), buffer, capacity);
      if (count >= 0) {
        got = static_cast<std::size_t>(count);
        return FileFault::None;
      }
      if (errno != EINTR) return FaultFromErrno(errno);
    }
  }

  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    while (size > 0) {
      const ssize_t count = ::write(Descriptor(handle), bytes, size);
      if (count < 0) {
        if (errno == EINTR) continue;
        return FaultFromErrno(errno);
      }
      bytes += count;
      size -= static_cast<std::size_t>(count);
    }
    return FileFault::None;
  }

  FileFault Length(FileHandle handle, std::int64_t& length) override {
    struct stat status {};
    if (::fstat(Descriptor(handle), &status) != 0) return FaultFromErrno(errno);
    length = status.st_size;
    return FileFault::None;
  }

  FileFault Seek(FileHandle handle, std::int64_t offset) override {
    if (::lseek(Descriptor(handle), static_cast<off_t>(offset), SEEK_SET) < 0) {
      return FaultFromErrno(errno);
    }
    return FileFault::None;
  }

  FileFault StartFlushToDisk(FileHandle handle) override {
#ifdef SYNC_FILE_RANGE_WRITE
    // Write-back starts now and goes on while the other bulletin is written;
    // the fsync that follows only waits for what is left.
    if (::sync_file_range(Descriptor(handle), 0, 0, SYNC_FILE_RANGE_WRITE) != 0 &&
        errno != ENOSYS && errno != EINVAL && errno != ESPIPE) {
      return FaultFromErrno(errno);
    }
#else
    (void)handle;
#endif
    return FileFault::None;
  }

  FileFault FlushToDisk(FileHandle handle) override {
    if (::fsync(Descriptor(handle)) != 0) return FaultFromErrno(errno);
    return FileFault::None;
  }

  FileFault Close(FileHandle handle) override {
    // After close(2) fails the descriptor is gone all the same; only EIO
    // says that written bytes may be lost.
    if (::close(Descriptor(handle)) != 0 && errno == EIO) return FileFault::DeviceIoError;
    return FileFault::None;
  }

  FileFault Status(const std::string& name, FileStatus& result) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      const FileFault fault = FaultFromErrno(errno, path);
      if (fault != FileFault::FileNotFound) return fault;
      result = FileStatus{EntryKind::Missing, 0};
      return FileFault::None;
    }
    result.kind = S_ISREG(status.st_mode)   ? EntryKind::File
                  : S_ISDIR(status.st_mode) ? EntryKind::Directory
                                            : EntryKind::Other;
    result.length = status.st_size;
    result.modified =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return FileFault::None;
  }

  FileFault LinkStatus(const std::string& name, FileStatus& result) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      result = FileStatus{EntryKind::Link, 0};
      return FileFault::None;
    }
    return Status(name, result);
  }

  FileFault Remove(const std::string& pattern) override {
    std::string path;
    if (FileFault fault = HostPath(pattern, path); fault != FileFault::None) return fault;
    const std::size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file that bears the very name is the one meant, even where the name
    // holds ? or *, which this system allows in names: it alone goes.
    struct stat named {};
    const bool literal =
        !HasDosWildcard(last) || (::lstat(path.c_str(), &named) == 0 && !S_ISDIR(named.st_mode));
    if (literal) {
      if (::unlink(path.c_str()) != 0) return FaultFromErrno(errno, path);
      return FileFault::None;
    }
    const std::string directory = DirectoryOf(path);
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return FaultFromErrno(errno, directory + "/");
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string entryName = entry->d_name;
      if (entryName == "." || entryName == "..") continue;
      if (MatchesDosPattern(entryName, last)) matches.push_back(entryName);
    }
    ::closedir(listing);
    if (matches.empty()) return FileFault::FileNotFound;
    for (const std::string& match : matches) {
      const std::string file = directory + "/" + match;
      if (IsDirectory(file)) continue;  // a pattern deletes files only
      if (::unlink(file.c_str()) != 0) return FaultFromErrno(errno, file);
    }
    return FileFault::None;
  }

  FileFault FinalName(const std::string& name, std::string& finalName) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    finalName = name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return FileFault::None;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return FileFault::None;  // a dangling link is replaced itself
    finalName = resolved;
    std::free(resolved);
    return FileFault::None;
  }

  FileFault Rename(const std::string& from, const std::string& to) override {
    std::string fromPath, toPath;
    if (FileFault fault = HostPath(from, fromPath); fault != FileFault::None) return fault;
    if (FileFault fault = HostPath(to, toPath); fault != FileFault::None) return fault;
    // The new file keeps the permission bits of the one it replaces, so the
    // host can still read a bulletin that a sysop opened up for it.
    // Run as root, it keeps the old one's owner and group too. A link
    // replaced as a name gives nothing of what it points to.
    struct stat replaced {};
    if (::lstat(toPath.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
      if (::geteuid() == 0) (void)::chown(fromPath.c_str(), replaced.st_uid, replaced.st_gid);
      (void)::chmod(fromPath.c_str(), replaced.st_mode & 07777);
    }
    if (::rename(fromPath.c_str(), toPath.c_str()) != 0) return FaultFromErrno(errno, toPath);
    return FileFault::None;
  }

  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    std::string fromPath, toPath;
    if (FileFault fault = HostPath(from, fromPath); fault != FileFault::None) return fault;
    if (FileFault fault = HostPath(to, toPath); fault != FileFault::None) return fault;
    if (::link(fromPath.c_str(), toPath.c_str()) == 0) return FileFault::None;
    // A network file system's client can still name a file that another
    // machine replaced: GlusterFS then fails the link (EIO, ENOENT) while an
    // open of the name looks it up afresh, so the copy reads what the name
    // stands for now.
    if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK &&
        errno != EIO && errno != ENOENT && errno != ESTALE) {
      return FaultFromErrno(errno, toPath);
    }
    return CopyFile(fromPath, toPath);  // a file system without hard links, or a stale name
  }

  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    std::string path;
    if (FileFault fault = HostPath(directory, path); fault != FileFault::None) return fault;
    DIR* listing = ::opendir(path.c_str());
    if (!listing) return errno == ENOENT ? FileFault::PathNotFound : FaultFromErrno(errno, path);
    names.clear();
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return FileFault::None;
  }

  FileFault MakeDirectory(const std::string& name) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    if (::mkdir(path.c_str(), 0777) != 0) return FaultFromErrno(errno, path);
    return FileFault::None;
  }

  FileFault RemoveEmptyDirectory(const std::string& name) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    if (::rmdir(path.c_str()) != 0) {
      return errno == ENOTEMPTY ? FileFault::AccessError : FaultFromErrno(errno, path);
    }
    return FileFault::None;
  }

  FileFault FlushDirectory(const std::string& directory) override {
    std::string path;
    if (FileFault fault = HostPath(directory, path); fault != FileFault::None) return fault;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return FaultFromErrno(errno, path);
    // A file system that cannot flush a directory says EINVAL: nothing to do.
    const bool flushed = ::fsync(descriptor) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(descriptor);
    return flushed ? FileFault::None : FaultFromErrno(error, path);
  }

  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    std::string path;
    if (FileFault fault = HostPath(name, path); fault != FileFault::None) return fault;
    // Never through a link (O_NOFOLLOW): a lock planted as a link would
    // have the run create or lock the file it points to.
    bool created = false;
    const int descriptor =
        OpenCreating(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666, created);
    if (descriptor < 0) return FaultFromErrno(errno, path);
    if (created) OpenLockToPosters(descriptor, path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    if (!LockWhole(descriptor, false)) {
      int error = errno;
      if (error == EACCES || error == EAGAIN || error == EWOULDBLOCK) {
        if (waitSeconds <= 0) {
          ::close(descriptor);
          return FileFault::PermissionDenied;
        }
        error = LockWait::Until(descriptor, deadline);
        // The thread closes the file of a wait given up.
        if (error == EWOULDBLOCK) return FileFault::PermissionDenied;
        if (error == EINTR) return FileFault::Interrupted;
      }
      if (error != 0) {
        const FileFault fault = LockFault(error, path);
        // A lock file this call made on a file system that cannot lock
        // files serves no run there: it goes again.
        if (created && fault == FileFault::LocksUnavailable) (void)::unlink(path.c_str());
        ::close(descriptor);
        return fault;
      }
    }
    handle.value = descriptor;
    return FileFault::None;
  }

  void StampLock(FileHandle handle) override {
    // The time of taking, as a line that a reader of the file understands;
    // writing it sets the file's time of change, which is what is read.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char line[64] = "";
    if (::localtime_r(&now, &local) != nullptr) {
      (void)std::strftime(line, sizeof line, "taken %Y-%m-%d %H:%M:%S\r\n", &local);
    }
    const std::size_t length = std::strlen(line);
    if (::ftruncate(Descriptor(handle), 0) != 0) return;
    (void)!::pwrite(Descriptor(handle), line, length, 0);
  }

  FileFault Unlock(FileHandle handle) override {
    UnlockWhole(Descriptor(handle));
    ::close(Descriptor(handle));
    return FileFault::None;
  }

 private:
  static FileFault CopyFile(const std::string& fromPath, const std::string& toPath) {
    // The copy reads only a regular file, and never waits to open one.
    const int source = ::open(fromPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (source < 0) return FaultFromErrno(errno, fromPath);
    struct stat status {};
    if (::fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(source);
      return FileFault::AccessError;
    }
    const int target =
        ::open(toPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (target < 0) {
      const int error = errno;
      ::close(source);
      return FaultFromErrno(error, toPath);
    }
    AdoptDirectoryOwner(target, toPath);
    std::vector<char> block(kCopyBlock);
    FileFault fault = FileFault::None;
    for (;;) {
      const ssize_t got = ::read(source, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        fault = FaultFromErrno(errno, fromPath);
        break;
      }
      if (got == 0) break;
      PosixFileServices writer;
      fault = writer.Write(FileHandle{target}, block.data(), static_cast<std::size_t>(got));
      if (fault != FileFault::None) break;
    }
    if (fault == FileFault::None && ::fsync(target) != 0) fault = FaultFromErrno(errno, toPath);
    ::close(source);
    ::close(target);
    if (fault != FileFault::None) ::unlink(toPath.c_str());
    return fault;
  }
};

}  // namespace

FileFault FaultFromErrno(int error, const std::string& path) {
  if (error == ENOENT) {
    return IsDirectory(DirectoryOf(path)) ? FileFault::FileNotFound : FileFault::PathNotFound;
  }
  return FaultFromErrno(error);
}

FileFault FaultFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileFault::FileNotFound;
    case ENOTDIR:
      return FileFault::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ELOOP:
    case ENAMETOOLONG:
      return FileFault::AccessError;
    case EROFS:  // as a write-protected disk
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      return FileFault::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFault::DiskFull;
    case EMFILE:
    case ENFILE:
      return FileFault::TooManyFiles;
    case ENXIO:
    case ENODEV:
      return FileFault::DeviceUnavailable;
    case ENOLCK:
      return FileFault::LocksUnavailable;
    default:
      return FileFault::DeviceIoError;
  }
}

std::string OwnerAccessProblem(const std::string& name, bool readWrite) {
  std::string path;
  if (HostPath(name, path) != FileFault::None) return "";
  struct stat file {};
  struct stat directory {};
  if (::stat(path.c_str(), &file) != 0 || ::stat(DirectoryOf(path).c_str(), &directory) != 0 ||
      directory.st_uid == 0) {
    return "";
  }
  const uid_t owner = directory.st_uid;
  // The bits that apply to the board's user: the owner's, the group's or
  // everybody else's, as the system picks them.
  const mode_t bits = file.st_uid == owner          ? (file.st_mode >> 6) & 07
                      : InGroup(owner, file.st_gid) ? (file.st_mode >> 3) & 07
                                                    : file.st_mode & 07;
  const mode_t needed = readWrite ? 06 : 04;
  if ((bits & needed) == needed) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(file.st_mode & 07777));
  return "the board's user " + UserName(owner) + " may not " +
         (readWrite ? "read and write" : "read") + " it: " + UserName(file.st_uid) + "'s, mode " +
         mode;
}

std::string NativeFileName(const std::string& given) {
  const std::string name = AsWritten(given);
  std::string path;
  if (HostPath(name, path) == FileFault::None) return path;
  path = name;  // a drive letter, or a part that two entries spell alike
  for (char& byte : path) {
    if (byte == '\\') byte = '/';
  }
  return path;
}

std::string ShownFileName(const std::string& name) {
  std::string path = NativeFileName(name);
  if (path.empty() || path[0] != '/') {
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    if (path == ".") path.clear();
    std::string current(4096, '\0');
    if (::getcwd(current.data(), current.size()) == nullptr) return path.empty() ? "." : path;
    current.resize(current.find('\0'));
    if (path.empty()) return current;
    path = current + (current.back() == '/' ? "" : "/") + path;
  }
  // A name that goes up ("..\..\NEWS.ANS" from a waiting entry) is shown
  // as where it leads: its directory as the system resolves it.
  if (path.find("/..") == std::string::npos) return path;
  const std::string last = path.substr(path.find_last_of('/') + 1);
  const bool wholly = last == ".." || last == ".";
  char* resolved = ::realpath(wholly ? path.c_str() : DirectoryOf(path).c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string shown = resolved;
  std::free(resolved);
  return wholly ? shown : shown + (shown == "/" ? "" : "/") + last;
}

namespace {

// The FUSE clients that keep the locks taken through them to their own
// mount: the kernel's locks of a FUSE file system that passes none on.
bool LocksStayOnThisMount(const std::string& type) {
  return type == "fuse.sshfs" || type == "fuse.smbnetfs";
}

// The type of the file system mounted as the device `device`, from the
// mount table of this process ("36 35 0:52 / /mnt rw - fuse.sshfs ...");
// the last mount of the device is the one in view.
std::string MountedType(dev_t device) {
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return "";
  const std::string wanted =
      " " + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + " ";
  std::string type;
  std::string line;
  char block[4096];
  while (std::fgets(block, sizeof block, table) != nullptr) {
    line += block;
    if (line.back() != '\n' && !std::feof(table)) continue;
    const std::size_t fields = line.find(" - ");
    if (fields != std::string::npos && line.find(wanted) < fields) {
      const std::size_t start = fields + 3;
      type = line.substr(start, line.find(' ', start) - start);
    }
    line.clear();
  }
  std::fclose(table);
  return type;
}

}  // namespace

const std::int64_t kModifiedTicksPerSecond = 1'000'000'000;  // nanoseconds

FileSystemLocks LocksOfFileSystem(const std::string& directory) {
  FileSystemLocks locks;
  std::string path;
  struct stat status {};
  if (HostPath(directory, path) != FileFault::None || ::stat(path.c_str(), &status) != 0) {
    return locks;
  }
  locks.type = MountedType(status.st_dev);
  if (LocksStayOnThisMount(locks.type)) locks.reach = LockReach::ThisMount;
  return locks;
}

namespace {

// The system's services with what the system said of each call that
// failed: errno is cleared before each call, and its value after a failed
// one is kept where it stands for the fault the call gave (a value left
// by a call that the services tolerated stands for another one).
class SayingFileServices final : public FileServices {
 public:
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    errno = 0;
    return Noted(inner_.Open(name, mode, handle));
  }
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    errno = 0;
    return Noted(inner_.CreateUnique(directory, stem, suffix, handle, name));
  }
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    errno = 0;
    return Noted(inner_.Read(handle, buffer, capacity, got));
  }
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    errno = 0;
    return Noted(inner_.Write(handle, bytes, size));
  }
  FileFault Length(FileHandle handle, std::int64_t& length) override {
    errno = 0;
    return Noted(inner_.Length(handle, length));
  }
  FileFault Seek(FileHandle handle, std::int64_t offset) override {
    errno = 0;
    return Noted(inner_.Seek(handle, offset));
  }
  FileFault StartFlushToDisk(FileHandle handle) override {
    errno = 0;
    return Noted(inner_.StartFlushToDisk(handle));
  }
  FileFault FlushToDisk(FileHandle handle) override {
    errno = 0;
    return Noted(inner_.FlushToDisk(handle));
  }
  FileFault Close(FileHandle handle) override {
    errno = 0;
    return Noted(inner_.Close(handle));
  }
  FileFault Status(const std::string& name, FileStatus& status) override {
    errno = 0;
    return Noted(inner_.Status(name, status));
  }
  FileFault LinkStatus(const std::string& name, FileStatus& status) override {
    errno = 0;
    return Noted(inner_.LinkStatus(name, status));
  }
  FileFault Remove(const std::string& pattern) override {
    errno = 0;
    return Noted(inner_.Remove(pattern));
  }
  FileFault FinalName(const std::string& name, std::string& finalName) override {
    errno = 0;
    return Noted(inner_.FinalName(name, finalName));
  }
  FileFault Rename(const std::string& from, const std::string& to) override {
    errno = 0;
    return Noted(inner_.Rename(from, to));
  }
  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    errno = 0;
    return Noted(inner_.KeepCopy(from, to));
  }
  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    errno = 0;
    return Noted(inner_.List(directory, names));
  }
  FileFault MakeDirectory(const std::string& name) override {
    errno = 0;
    return Noted(inner_.MakeDirectory(name));
  }
  FileFault RemoveEmptyDirectory(const std::string& name) override {
    errno = 0;
    return Noted(inner_.RemoveEmptyDirectory(name));
  }
  FileFault FlushDirectory(const std::string& directory) override {
    errno = 0;
    return Noted(inner_.FlushDirectory(directory));
  }
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    errno = 0;
    return Noted(inner_.Lock(name, waitSeconds, handle));
  }
  FileFault Unlock(FileHandle handle) override {
    errno = 0;
    return Noted(inner_.Unlock(handle));
  }
  void StampLock(FileHandle handle) override { inner_.StampLock(handle); }
  SystemError LastError() const override { return last_; }

 private:
  FileFault Noted(FileFault fault) {
    const int error = errno;
    last_ = {};
    if (fault == FileFault::None) return fault;
    last_.fault = fault;
    const FileFault meant =
        error == 0        ? FileFault::None
        : error == ENOENT ? (fault == FileFault::PathNotFound ? fault : FileFault::FileNotFound)
                          : FaultFromErrno(error);
    // A lock that stays held is no error of the system's: the run waited.
    if (meant == fault && error != EWOULDBLOCK && error != EAGAIN) {
      last_.text = std::strerror(error);
    }
    return fault;
  }

  PosixFileServices inner_;
  SystemError last_;
};

}  // namespace

std::string SystemWordsOf(FileFault fault) {
  switch (fault) {
    case FileFault::None:
      return "";
    case FileFault::PathNotFound:
    case FileFault::FileNotFound:
      return std::strerror(ENOENT);
    case FileFault::PermissionDenied:
      return std::strerror(EBUSY);
    case FileFault::AccessError:
      return std::strerror(EACCES);
    case FileFault::DiskNotReady:
    case FileFault::DiskMediaError:
    case FileFault::DeviceFault:
    case FileFault::DeviceIoError:
      return std::strerror(EIO);
    case FileFault::DeviceUnavailable:
      return std::strerror(ENXIO);
    case FileFault::TooManyFiles:
      return std::strerror(EMFILE);
    case FileFault::DiskFull:
      return std::strerror(ENOSPC);
    case FileFault::Interrupted:
      return std::strerror(EINTR);
    case FileFault::LocksUnavailable:
      return std::strerror(ENOLCK);
  }
  return std::strerror(EIO);
}

FileServices& SystemFileServices() {
  static SayingFileServices services;
  return services;
}

}  // namespace corvanto
