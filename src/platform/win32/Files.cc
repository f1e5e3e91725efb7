#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/Files.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HostStop.h"
#include "platform/RandomBits.h"
#include "platform/win32/FaultFromWin32.h"
#include "platform/win32/Interrupt.h"

namespace corvanto {
namespace {

// Deny-none: other programs may read, write and delete the file meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestTransfer = 1u << 30;
constexpr std::chrono::milliseconds kInterruptSlice{200};
constexpr int kUniqueAttempts = 64;
// A quota that the disk's owner set ran out; not every SDK names it.
constexpr DWORD kDiskQuotaExceeded = 1295;

FileFault LastFault() { return FaultFromWin32(::GetLastError()); }

HANDLE Native(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }

FileHandle Wrap(HANDLE file) { return FileHandle{reinterpret_cast<std::intptr_t>(file)}; }

bool IsSeparator(char byte) { return byte == '\\' || byte == '/'; }

// The code page of the door's names: OEM (as on DOS) once the program has
// called SetFileApisToOEM at its start, the ANSI one otherwise, just as the
// system's own -A functions would read them.
UINT NameCodePage() { return ::AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

std::wstring Widened(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(NameCodePage(), 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(NameCodePage(), 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string Narrowed(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(NameCodePage(), 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(NameCodePage(), 0, wide.data(), size, bytes.data(), length, nullptr,
                        nullptr);
  return bytes;
}

// DOS names are the system's own; "/" is taken as a separator too.
std::string NativeName(const std::string& name) {
  std::string native = name;
  for (char& byte : native) {
    if (byte == '/') byte = '\\';
  }
  return native;
}

// The name as the wide functions take it. A path that would pass the
// system's 260-character limit (248 for a directory, which must leave room
// for an 8.3 name) is made absolute and given the \\?\ prefix, which lifts
// the limit: the Linux build has none either.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;
const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kLongSharePrefix = L"\\\\?\\UNC\\";

std::wstring SystemPath(const std::string& name) {
  std::wstring path = Widened(NativeName(name));
  if (path.rfind(kLongPrefix, 0) == 0) return path;
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.size() < kShortPathLimit) return path;  // the short form keeps its own rules
  if (full.rfind(L"\\\\", 0) == 0) return kLongSharePrefix + full.substr(2);
  return kLongPrefix + full;
}

// A directory name ready to have an entry name put after it: "C:" and
// "C:\BBS\" stay as they are, "C:\BBS" gains its "\", "" is the current one.
std::string WithSeparator(std::string directory) {
  if (directory.empty()) return ".\\";
  if (!IsSeparator(directory.back()) && directory.back() != ':') directory += '\\';
  return directory;
}

// The directory part of a native name with its final "\" (or the drive's
// ":"); "" for a plain name.
std::string DirectoryPart(const std::string& name) {
  const std::size_t end = name.find_last_of("\\:");
  return end == std::string::npos ? "" : name.substr(0, end + 1);
}

bool HasWildcard(const std::string& name) { return name.find_first_of("?*") != std::string::npos; }

// The name of an existing file under its own spelling: a bulletin that a
// sysop named NEWS.ans keeps that name when it is replaced as NEWS.ANS.
std::string OwnSpelling(const std::string& path) {
  const std::string directory = DirectoryPart(path);
  const std::string last = path.substr(directory.size());
  if (last.empty() || HasWildcard(last)) return path;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(SystemPath(path).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return path;
  ::FindClose(search);
  // A match through the entry's short 8.3 alias is another spelling, not
  // a case of this one.
  const std::string found = Narrowed(entry.cFileName);
  if (!SameDosName(found, last)) return path;
  return directory + found;
}

std::string RandomTail() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string tail;
  // A name met already is refused by CREATE_NEW, so the run never opens a
  // file it did not make.
  std::uint64_t bits = UnpredictableBits();
  for (int digit = 0; digit < 16; ++digit, bits >>= 4) tail += kDigits[bits & 0xF];
  return tail;
}

std::int64_t JoinedSize(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// While another program has a file open without letting others rename or
// delete it (a node showing the bulletin to a caller, a viewer), Windows
// refuses to replace or delete it. Such a reader lets go within moments, so
// the call is tried again for a few seconds before its failure counts.
constexpr ULONGLONG kBusyWaitMilliseconds = 5000;
constexpr DWORD kBusyPollMilliseconds = 50;

bool IsBusy(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:  // the target is open with FILE_SHARE_DELETE
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return true;
    default:
      return false;
  }
}

// Calls `attempt` (true on success) until it succeeds, fails for a reason
// other than a busy file, or the wait is over; gives the last error.
template <typename Attempt>
DWORD RetryWhileBusy(Attempt attempt) {
  const ULONGLONG deadline = ::GetTickCount64() + kBusyWaitMilliseconds;
  for (;;) {
    if (attempt()) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    if (!IsBusy(error) || ::GetTickCount64() >= deadline) return error;
    ::Sleep(kBusyPollMilliseconds);
  }
}

// The attributes that belong to a bulletin rather than to its content: a
// replaced bulletin keeps them, as the POSIX build keeps permission bits.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD PlainAttributes(DWORD attributes) {
  const DWORD kept = attributes & kKeptAttributes;
  return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

// Deletes one file. A read-only file in a directory the door may write is
// deleted as the POSIX build deletes one; the flag is cleared only on a
// file of one name, so no other name of it loses the flag.
DWORD DeleteOne(const std::wstring& path) {
  return RetryWhileBusy([&] {
    if (::DeleteFileW(path.c_str())) return true;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY) || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ::SetLastError(error);
      return false;
    }
    DWORD links = 0;
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION information{};
      if (::GetFileInformationByHandle(file, &information)) links = information.nNumberOfLinks;
      ::CloseHandle(file);
    }
    if (links != 1 ||
        !::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
      ::SetLastError(error);
      return false;
    }
    if (::DeleteFileW(path.c_str())) return true;
    const DWORD again = ::GetLastError();
    (void)::SetFileAttributesW(path.c_str(), attributes);
    ::SetLastError(again);
    return false;
  });
}

FileFault FaultFromLockError(DWORD error) {
  switch (error) {
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return FileFault::LocksUnavailable;
    default:
      return FaultFromWin32(error);
  }
}

// A wait for the lock that the system wakes the moment the lock is free: a
// blocking LockFileEx on a thread of its own (an overlapped request with a
// timed wait would do on Windows, but under Wine it never completes). At the deadline, or
// at the console's request to end or the host's stop, the wait is given up: the thread's call
// is cancelled, and where it gets the lock after all it lets it go and
// closes the file.
class LockWait {
 public:
  // None once `file` holds the lock; PermissionDenied at the deadline and
  // Interrupted at the console's request (the file then belongs to the
  // thread); or the fault of the lock call.
  static FileFault Until(HANDLE file, int waitSeconds) {
    const auto wait = std::make_shared<LockWait>();
    wait->file_ = file;
    // The thread owns a share of the wait, which it lets go at its end.
    auto* share = new std::shared_ptr<LockWait>(wait);
    const HANDLE thread = ::CreateThread(nullptr, 0, &Wait, share, 0, nullptr);
    if (thread == nullptr) {
      const DWORD error = ::GetLastError();
      delete share;
      return FaultFromWin32(error);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    std::unique_lock<std::mutex> guard(wait->mutex_);
    FileFault fault = FileFault::PermissionDenied;
    // In slices, so that the console's request to end is seen meanwhile.
    while (!wait->ended_ && std::chrono::steady_clock::now() < deadline) {
      const auto slice = std::min(deadline, std::chrono::steady_clock::now() + kInterruptSlice);
      wait->ended.wait_until(guard, slice, [&] { return wait->ended_; });
      if (!wait->ended_ && (InterruptRequested() || HostStopRequested())) {
        fault = FileFault::Interrupted;
        break;
      }
    }
    if (!wait->ended_) {
      wait->abandoned_ = true;
      (void)::CancelSynchronousIo(thread);
      ::CloseHandle(thread);
      return fault;
    }
    guard.unlock();
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return wait->error_ == ERROR_SUCCESS ? FileFault::None : FaultFromLockError(wait->error_);
  }

 private:
  static DWORD WINAPI Wait(void* share) {
    const std::shared_ptr<LockWait> wait = *static_cast<std::shared_ptr<LockWait>*>(share);
    delete static_cast<std::shared_ptr<LockWait>*>(share);
    OVERLAPPED whole{};
    const bool locked =
        ::LockFileEx(wait->file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    const DWORD error = locked ? ERROR_SUCCESS : ::GetLastError();
    const std::lock_guard<std::mutex> guard(wait->mutex_);
    if (wait->abandoned_) {
      OVERLAPPED unlock{};
      if (locked) ::UnlockFileEx(wait->file_, 0, MAXDWORD, MAXDWORD, &unlock);
      ::CloseHandle(wait->file_);
      return 0;
    }
    wait->error_ = error;
    wait->ended_ = true;
    wait->ended.notify_one();
    return 0;
  }

  std::mutex mutex_;
  std::condition_variable ended;
  HANDLE file_ = nullptr;
  bool ended_ = false;
  bool abandoned_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

class Win32FileServices final : public FileServices {
 public:
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    const bool reads = mode == FileMode::Read || mode == FileMode::ReadNoLink;
    const bool noLink = mode == FileMode::ReadNoLink || mode == FileMode::WriteNoLink;
    // Append data alone: each write goes to the end of the file, whole, even
    // with several nodes writing at once.
    const DWORD access = reads                         ? GENERIC_READ
                         : mode == FileMode::Append    ? FILE_APPEND_DATA | SYNCHRONIZE
                         : mode == FileMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE
                                                       : GENERIC_WRITE;
    const DWORD creation = reads ? OPEN_EXISTING
                           : mode == FileMode::Write || mode == FileMode::WriteNoLink
                               ? CREATE_ALWAYS
                               : OPEN_ALWAYS;
    const std::wstring path = SystemPath(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (noLink && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return FileFault::AccessError;
    }
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS: it gives
    // ERROR_ACCESS_DENIED, as the door wants.
    const HANDLE file = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, creation,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastFault();
    // Only a file on a disk: a device (CON, NUL, COM1) or a pipe opened by
    // its name is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
      ::CloseHandle(file);
      return FileFault::AccessError;
    }
    handle = Wrap(file);
    return FileFault::None;
  }

  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    const std::string path = WithSeparator(NativeName(directory));
    for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
      const std::string file = stem + RandomTail() + suffix;
      // CREATE_NEW: a file or link planted under this name is never opened.
      const HANDLE created =
          ::CreateFileW(SystemPath(path + file).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (created != INVALID_HANDLE_VALUE) {
        handle = Wrap(created);
        name = directory + file;
        return FileFault::None;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        return FaultFromWin32(error);
      }
    }
    return FileFault::AccessError;
  }

  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    const DWORD wanted =
        capacity > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(capacity);
    DWORD count = 0;
    if (!::ReadFile(Native(handle), buffer, wanted, &count, nullptr)) {
      const DWORD error = ::GetLastError();
      // The end of a pipe whose writer is gone is the end of its bytes.
      if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) return FaultFromWin32(error);
      count = 0;
    }
    got = count;
    return FileFault::None;
  }

  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    while (size > 0) {
      const DWORD wanted = size > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(size);
      DWORD count = 0;
      if (!::WriteFile(Native(handle), bytes, wanted, &count, nullptr)) return LastFault();
      if (count == 0) return FileFault::DeviceIoError;  // nothing moves: it never will
      bytes += count;
      size -= count;
    }
    return FileFault::None;
  }

  FileFault Length(FileHandle handle, std::int64_t& length) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Native(handle), &size)) return LastFault();
    length = size.QuadPart;
    return FileFault::None;
  }

  FileFault Seek(FileHandle handle, std::int64_t offset) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    LARGE_INTEGER place{};
    place.QuadPart = offset;
    if (!::SetFilePointerEx(Native(handle), place, nullptr, FILE_BEGIN)) return LastFault();
    return FileFault::None;
  }

  // No early write-back to ask for here: FlushFileBuffers does it all.
  FileFault StartFlushToDisk(FileHandle) override { return FileFault::None; }

  FileFault FlushToDisk(FileHandle handle) override {
    if (!::FlushFileBuffers(Native(handle))) return LastFault();
    return FileFault::None;
  }

  FileFault Close(FileHandle handle) override {
    if (!::CloseHandle(Native(handle))) return LastFault();
    return FileFault::None;
  }

  FileFault Status(const std::string& name, FileStatus& result) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    const std::wstring path = SystemPath(name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      // ERROR_FILE_NOT_FOUND names a missing file in an existing directory;
      // a missing directory is ERROR_PATH_NOT_FOUND.
      const FileFault fault = LastFault();
      if (fault != FileFault::FileNotFound) return fault;
      result = FileStatus{EntryKind::Missing, 0};
      return FileFault::None;
    }
    DWORD attributes = data.dwFileAttributes;
    std::int64_t length = JoinedSize(data.nFileSizeHigh, data.nFileSizeLow);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // The attributes above are those of a symbolic link itself (length 0,
      // which would pass for an empty file); the handle sees what it names
      // and tells a device or a pipe from a file on a disk.
      const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(file);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known =
            type == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information);
        ::CloseHandle(file);
        if (type != FILE_TYPE_DISK) {
          result = FileStatus{EntryKind::Other, 0};
          return FileFault::None;
        }
        if (known) {
          attributes = information.dwFileAttributes;
          length = JoinedSize(information.nFileSizeHigh, information.nFileSizeLow);
          data.ftLastWriteTime = information.ftLastWriteTime;
        }
      } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
          result = FileStatus{EntryKind::Missing, 0};  // a link to nothing
          return FileFault::None;
        }
      }
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      result = FileStatus{EntryKind::Directory, 0};
    } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
      result = FileStatus{EntryKind::Other, 0};
    } else {
      result = FileStatus{
          EntryKind::File, length,
          JoinedSize(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
    }
    return FileFault::None;
  }

  FileFault LinkStatus(const std::string& name, FileStatus& result) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    const DWORD attributes = ::GetFileAttributesW(SystemPath(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      result = FileStatus{EntryKind::Link, 0};
      return FileFault::None;
    }
    return Status(name, result);
  }

  FileFault Remove(const std::string& pattern) override {
    const std::string path = NativeName(pattern);
    const std::string directory = DirectoryPart(path);
    const std::string last = path.substr(directory.size());
    if (!HasWildcard(last)) {
      const DWORD error = DeleteOne(SystemPath(path));
      return error == ERROR_SUCCESS ? FileFault::None : FaultFromWin32(error);
    }
    // The door matches the wildcards itself, against the long names alone:
    // the system would also match the short 8.3 aliases (*.ANS would take
    // NEWS.ANSI through NEWS~1.ANS), and Wine's matcher misses "*?".
    std::vector<std::string> names;
    if (const FileFault fault = ListEntries(directory, names); fault != FileFault::None) {
      return fault;
    }
    std::vector<std::string> files;
    for (const std::string& name : names) {
      if (!MatchesDosPattern(name, last)) continue;
      const DWORD attributes = ::GetFileAttributesW(SystemPath(directory + name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        continue;  // a pattern deletes files only
      }
      files.push_back(directory + name);
    }
    if (files.empty()) return FileFault::FileNotFound;
    for (const std::string& file : files) {
      const DWORD error = DeleteOne(SystemPath(file));
      if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {  // else gone meanwhile
        return FaultFromWin32(error);
      }
    }
    return FileFault::None;
  }

  FileFault FinalName(const std::string& name, std::string& finalName) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    const std::wstring path = SystemPath(name);
    finalName = name;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return FileFault::None;
    }
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, the handle is that of the
    // file the link names.
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileFault::None;  // a dangling link is replaced itself
    constexpr DWORD kNameForm = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file, resolved.data(),
                                               static_cast<DWORD>(resolved.size()), kNameForm);
    if (length >= resolved.size()) {  // too long: the size it needs, with its NUL
      resolved.resize(length);
      length = ::GetFinalPathNameByHandleW(file, resolved.data(),
                                           static_cast<DWORD>(resolved.size()), kNameForm);
    }
    ::CloseHandle(file);
    if (length == 0 || length >= resolved.size()) return FileFault::None;
    resolved.resize(length);
    // The system gives the name as \\?\C:\... or \\?\UNC\server\...; the
    // plain form serves as long as it is short enough to be one.
    std::wstring plain = resolved;
    if (resolved.rfind(kLongSharePrefix, 0) == 0) {
      plain = L"\\\\" + resolved.substr(kLongSharePrefix.size());
    } else if (resolved.rfind(kLongPrefix, 0) == 0) {
      plain = resolved.substr(kLongPrefix.size());
    }
    finalName = Narrowed(plain.size() < kShortPathLimit ? plain : resolved);
    return FileFault::None;
  }

  FileFault Rename(const std::string& from, const std::string& to) override {
    const std::wstring source = SystemPath(from);
    const std::wstring target = SystemPath(OwnSpelling(NativeName(to)));
    const DWORD error = RetryWhileBusy([&] {
      const DWORD attributes = ::GetFileAttributesW(target.c_str());
      const bool replacing =
          attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
      if (replacing) TakeOver(target, source, attributes);
      // A read-only file cannot be replaced; the new one carries the flag.
      const bool cleared =
          replacing && (attributes & FILE_ATTRIBUTE_READONLY) &&
          ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
      // One rename replaces the old file whole, so a run killed at any
      // moment leaves the old or the new bulletin under the name, never
      // none. (ReplaceFile would keep the attributes and the security by
      // itself, but it is two renames with a moment of no file between,
      // under Wine at least.) WRITE_THROUGH: the call returns once the new
      // name is on the disk.
      if (::MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
      }
      const DWORD failed = ::GetLastError();
      if (cleared) (void)::SetFileAttributesW(target.c_str(), attributes);
      ::SetLastError(failed);
      return false;
    });
    return error == ERROR_SUCCESS ? FileFault::None : FaultFromWin32(error);
  }

  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    const std::wstring fromPath = SystemPath(from);
    const std::wstring toPath = SystemPath(to);
    // A second name shares the file's attributes: a read-only bulletin would
    // give a read-only working file that the door could not delete, and
    // clearing the flag there would clear it on the bulletin. Such a file
    // is copied instead.
    const DWORD attributes = ::GetFileAttributesW(fromPath.c_str());
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (!readOnly) {
      if (::CreateHardLinkW(toPath.c_str(), fromPath.c_str(), nullptr)) return FileFault::None;
      const DWORD error = ::GetLastError();
      switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
          return FaultFromWin32(error);  // a copy would fail the same way
        default:
          break;  // FAT, many network shares: no hard links
      }
    }
    if (!::CopyFileW(fromPath.c_str(), toPath.c_str(), TRUE)) return LastFault();
    // The copy is a working file of the door, which must be able to delete
    // it again, even when the bulletin it copies is read-only.
    const DWORD copied = ::GetFileAttributesW(toPath.c_str());
    if (copied != INVALID_FILE_ATTRIBUTES && (copied & FILE_ATTRIBUTE_READONLY)) {
      (void)::SetFileAttributesW(toPath.c_str(),
                                 PlainAttributes(copied & ~DWORD{FILE_ATTRIBUTE_READONLY}));
    }
    FileFault fault = FileFault::None;
    const HANDLE copy = ::CreateFileW(toPath.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
      fault = LastFault();
    } else {
      if (!::FlushFileBuffers(copy)) fault = LastFault();
      ::CloseHandle(copy);
    }
    if (fault != FileFault::None) ::DeleteFileW(toPath.c_str());
    return fault;
  }

  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    return ListEntries(directory, names);
  }

  FileFault MakeDirectory(const std::string& name) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    if (!::CreateDirectoryW(SystemPath(name).c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      return error == ERROR_ALREADY_EXISTS ? FileFault::AccessError : FaultFromWin32(error);
    }
    return FileFault::None;
  }

  FileFault RemoveEmptyDirectory(const std::string& name) override {
    if (!::RemoveDirectoryW(SystemPath(name).c_str())) {
      const DWORD error = ::GetLastError();
      return error == ERROR_DIR_NOT_EMPTY ? FileFault::AccessError : FaultFromWin32(error);
    }
    return FileFault::None;
  }

  FileFault FlushDirectory(const std::string&) override {
    return FileFault::None;  // each rename was written through
  }

  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    if (InterruptRequested()) return FileFault::Interrupted;
    // The link itself is opened, never what it points to, and refused: a
    // lock planted as a link would have the run create or lock another file.
    const HANDLE file =
        ::CreateFileW(SystemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastFault();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      ::CloseHandle(file);
      return FileFault::AccessError;
    }
    // LockFileEx belongs to this handle: closing another handle of the same
    // file does not drop it, and the end of the process does.
    OVERLAPPED whole{};  // the range starts at byte 0 and covers any length
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
      handle = Wrap(file);
      return FileFault::None;
    }
    const DWORD error = ::GetLastError();
    FileFault fault = FileFault::PermissionDenied;
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      fault = FaultFromLockError(error);
    } else if (waitSeconds > 0) {
      fault = LockWait::Until(file, waitSeconds);
      if (fault == FileFault::None) {
        handle = Wrap(file);
        return fault;
      }
      if (fault == FileFault::PermissionDenied || fault == FileFault::Interrupted) return fault;
    }
    ::CloseHandle(file);
    return fault;
  }

  void StampLock(FileHandle handle) override {
    // The time of taking, as a line that a reader of the file understands;
    // writing it sets the file's time of change, which is what is read.
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "taken %04u-%02u-%02u %02u:%02u:%02u\r\n", now.wYear,
                      now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    if (length <= 0) return;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(Native(handle), start, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(Native(handle))) {
      return;
    }
    DWORD written = 0;
    (void)::WriteFile(Native(handle), line, static_cast<DWORD>(length), &written, nullptr);
  }

  FileFault Unlock(FileHandle handle) override {
    OVERLAPPED whole{};
    ::UnlockFileEx(Native(handle), 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(Native(handle));
    return FileFault::None;
  }

 private:
  static FileFault ListEntries(const std::string& directory, std::vector<std::string>& names) {
    const std::wstring pattern = SystemPath(WithSeparator(NativeName(directory)) + "*");
    names.clear();
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // The root of an empty drive has no entry at all, not even ".".
      return error == ERROR_FILE_NOT_FOUND ? FileFault::None : FaultFromWin32(error);
    }
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Narrowed(name));
    } while (::FindNextFileW(search, &entry));
    const DWORD ended = ::GetLastError();
    ::FindClose(search);
    return ended == ERROR_NO_MORE_FILES ? FileFault::None : FaultFromWin32(ended);
  }

  // Gives the new file `source` what belongs to the bulletin `target`
  // rather than to its content: its attributes (read-only, hidden, ...) and
  // its access entries (the DACL a sysop set), as the POSIX build keeps the
  // permission bits. What the system refuses to copy stays as it was.
  static void TakeOver(const std::wstring& target, const std::wstring& source, DWORD attributes) {
    DWORD needed = 0;
    (void)::GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed > 0) {
      std::vector<unsigned char> descriptor(needed);
      if (::GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                             &needed)) {
        (void)::SetFileSecurityW(source.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
      }
    }
    (void)::SetFileAttributesW(source.c_str(), PlainAttributes(attributes));
  }
};

}  // namespace

FileFault FaultFromWin32(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
      return FileFault::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FileFault::PathNotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:  // as a write-protected disk
    case ERROR_DRIVE_LOCKED:
      return FileFault::PermissionDenied;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DELETE_PENDING:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return FileFault::AccessError;
    case ERROR_NOT_READY:
      return FileFault::DiskNotReady;
    case ERROR_NOT_DOS_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_UNRECOGNIZED_VOLUME:
      return FileFault::DiskMediaError;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return FileFault::DeviceUnavailable;
    case ERROR_WRITE_FAULT:
      return FileFault::DeviceFault;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_CANNOT_MAKE:  // the directory has no free entry
      return FileFault::TooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return FileFault::DiskFull;
    default:  // a bad sector, a seek error, a general failure, ...
      return FileFault::DeviceIoError;
  }
}

std::string OwnerAccessProblem(const std::string& /*name*/, bool /*readWrite*/) {
  return "";  // access lists, not owner bits: nothing here can tell
}

std::string NativeFileName(const std::string& name) {
  std::string path = AsWritten(name);
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  return path;
}

std::string ShownFileName(const std::string& name) {
  const std::string wanted = NativeFileName(name);
  char full[MAX_PATH * 4];
  const DWORD length = ::GetFullPathNameA(wanted.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return wanted;
  return std::string(full, length);
}

const std::int64_t kModifiedTicksPerSecond = 10'000'000;  // a FILETIME's 100 ns

FileSystemLocks LocksOfFileSystem(const std::string& directory) {
  // Windows reaches other machines' files through its own SMB client, which
  // passes locks on to the server: only the type is told.
  FileSystemLocks locks;
  wchar_t volume[MAX_PATH + 1] = {};
  if (!::GetVolumePathNameW(SystemPath(directory).c_str(), volume, MAX_PATH + 1)) return locks;
  wchar_t type[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, type, MAX_PATH + 1)) {
    return locks;
  }
  for (const wchar_t* at = type; *at != L'\0'; ++at) {
    locks.type += *at < 0x80 ? static_cast<char>(*at) : '?';
  }
  return locks;
}

namespace {

// The system's own text of the error `error` (FormatMessage), without its
// line end; empty where the system has none.
std::string ErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string said = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) {
    said.pop_back();
  }
  return said;
}

// The system's services with what the system said of each call that
// failed: the last error is cleared before each call, and its value after
// a failed one is kept where it stands for the fault the call gave.
class SayingFileServices final : public FileServices {
 public:
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    ::SetLastError(0);
    return Noted(inner_.Open(name, mode, handle));
  }
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    ::SetLastError(0);
    return Noted(inner_.CreateUnique(directory, stem, suffix, handle, name));
  }
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    ::SetLastError(0);
    return Noted(inner_.Read(handle, buffer, capacity, got));
  }
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    ::SetLastError(0);
    return Noted(inner_.Write(handle, bytes, size));
  }
  FileFault Length(FileHandle handle, std::int64_t& length) override {
    ::SetLastError(0);
    return Noted(inner_.Length(handle, length));
  }
  FileFault Seek(FileHandle handle, std::int64_t offset) override {
    ::SetLastError(0);
    return Noted(inner_.Seek(handle, offset));
  }
  FileFault StartFlushToDisk(FileHandle handle) override {
    ::SetLastError(0);
    return Noted(inner_.StartFlushToDisk(handle));
  }
  FileFault FlushToDisk(FileHandle handle) override {
    ::SetLastError(0);
    return Noted(inner_.FlushToDisk(handle));
  }
  FileFault Close(FileHandle handle) override {
    ::SetLastError(0);
    return Noted(inner_.Close(handle));
  }
  FileFault Status(const std::string& name, FileStatus& status) override {
    ::SetLastError(0);
    return Noted(inner_.Status(name, status));
  }
  FileFault LinkStatus(const std::string& name, FileStatus& status) override {
    ::SetLastError(0);
    return Noted(inner_.LinkStatus(name, status));
  }
  FileFault Remove(const std::string& pattern) override {
    ::SetLastError(0);
    return Noted(inner_.Remove(pattern));
  }
  FileFault FinalName(const std::string& name, std::string& finalName) override {
    ::SetLastError(0);
    return Noted(inner_.FinalName(name, finalName));
  }
  FileFault Rename(const std::string& from, const std::string& to) override {
    ::SetLastError(0);
    return Noted(inner_.Rename(from, to));
  }
  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    ::SetLastError(0);
    return Noted(inner_.KeepCopy(from, to));
  }
  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    ::SetLastError(0);
    return Noted(inner_.List(directory, names));
  }
  FileFault MakeDirectory(const std::string& name) override {
    ::SetLastError(0);
    return Noted(inner_.MakeDirectory(name));
  }
  FileFault RemoveEmptyDirectory(const std::string& name) override {
    ::SetLastError(0);
    return Noted(inner_.RemoveEmptyDirectory(name));
  }
  FileFault FlushDirectory(const std::string& directory) override {
    ::SetLastError(0);
    return Noted(inner_.FlushDirectory(directory));
  }
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    ::SetLastError(0);
    return Noted(inner_.Lock(name, waitSeconds, handle));
  }
  FileFault Unlock(FileHandle handle) override {
    ::SetLastError(0);
    return Noted(inner_.Unlock(handle));
  }
  void StampLock(FileHandle handle) override { inner_.StampLock(handle); }
  SystemError LastError() const override { return last_; }

 private:
  FileFault Noted(FileFault fault) {
    const DWORD error = ::GetLastError();
    last_ = {};
    if (fault == FileFault::None) return fault;
    last_.fault = fault;
    // A lock that stays held is no error of the system's: the run waited.
    if (error != 0 && error != ERROR_LOCK_VIOLATION && FaultFromWin32(error) == fault) {
      last_.text = ErrorText(error);
    }
    return fault;
  }

  Win32FileServices inner_;
  SystemError last_;
};

}  // namespace

std::string SystemWordsOf(FileFault fault) {
  switch (fault) {
    case FileFault::None:
      return "";
    case FileFault::PathNotFound:
      return ErrorText(ERROR_PATH_NOT_FOUND);
    case FileFault::FileNotFound:
      return ErrorText(ERROR_FILE_NOT_FOUND);
    case FileFault::PermissionDenied:
      return ErrorText(ERROR_SHARING_VIOLATION);
    case FileFault::AccessError:
      return ErrorText(ERROR_ACCESS_DENIED);
    case FileFault::DiskNotReady:
      return ErrorText(ERROR_NOT_READY);
    case FileFault::DiskMediaError:
      return ErrorText(ERROR_UNRECOGNIZED_MEDIA);
    case FileFault::DeviceUnavailable:
      return ErrorText(ERROR_INVALID_DRIVE);
    case FileFault::DeviceFault:
      return ErrorText(ERROR_WRITE_FAULT);
    case FileFault::DeviceIoError:
      return ErrorText(ERROR_IO_DEVICE);
    case FileFault::TooManyFiles:
      return ErrorText(ERROR_TOO_MANY_OPEN_FILES);
    case FileFault::DiskFull:
      return ErrorText(ERROR_DISK_FULL);
    case FileFault::Interrupted:
      return ErrorText(ERROR_OPERATION_ABORTED);
    case FileFault::LocksUnavailable:
      return ErrorText(ERROR_NOT_SUPPORTED);
  }
  return ErrorText(ERROR_IO_DEVICE);
}

FileServices& SystemFileServices() {
  static SayingFileServices services;
  return services;
}

}  // namespace corvanto
