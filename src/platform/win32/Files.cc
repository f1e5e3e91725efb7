// rand_s, the C runtime's door to the system's random source, is declared
// only on request, and before the first include of <stdlib.h>.
#define _CRT_RAND_S
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/Files.h"

#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/FaultFromWin32.h"

namespace corvanto {
namespace {

// Deny-none: other programs may read, write and delete the file meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestTransfer = 1u << 30;
constexpr DWORD kLockPollMilliseconds = 10;
constexpr int kUniqueAttempts = 64;
// A quota that the disk's owner set ran out; not every SDK names it.
constexpr DWORD kDiskQuotaExceeded = 1295;

FileFault LastFault() { return FaultFromWin32(::GetLastError()); }

HANDLE Native(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }

FileHandle Wrap(HANDLE file) { return FileHandle{reinterpret_cast<std::intptr_t>(file)}; }

bool IsSeparator(char byte) { return byte == '\\' || byte == '/'; }

// DOS names are the system's own; "/" is taken as a separator too.
std::string NativeName(const std::string& name) {
  std::string native = name;
  for (char& byte : native) {
    if (byte == '/') byte = '\\';
  }
  return native;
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
  WIN32_FIND_DATAA entry{};
  const HANDLE search = ::FindFirstFileA(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return path;
  ::FindClose(search);
  // A match through the entry's short 8.3 alias is another spelling, not
  // a case of this one.
  if (!SameDosName(entry.cFileName, last)) return path;
  return directory + entry.cFileName;
}

std::string RandomTail() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string tail;
  for (int round = 0; round < 2; ++round) {
    unsigned int bits = 0;
    // Should the source fail, the names repeat and CREATE_NEW refuses them,
    // so the run stops instead of opening a file it did not make.
    (void)::rand_s(&bits);
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) tail += kDigits[bits & 0xF];
  }
  return tail;
}

std::int64_t JoinedSize(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

class Win32FileServices final : public FileServices {
 public:
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    const DWORD access = mode == FileMode::Read    ? GENERIC_READ
                         : mode == FileMode::Write ? GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE;
    const DWORD creation = mode == FileMode::Read    ? OPEN_EXISTING
                           : mode == FileMode::Write ? CREATE_ALWAYS
                                                     : OPEN_ALWAYS;
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS: it gives
    // ERROR_ACCESS_DENIED, as the door wants.
    const HANDLE file = ::CreateFileA(NativeName(name).c_str(), access, kShareAll, nullptr,
                                      creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastFault();
    handle = Wrap(file);
    return FileFault::None;
  }

  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    const std::string path = WithSeparator(NativeName(directory));
    for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
      const std::string file = stem + RandomTail() + suffix;
      // CREATE_NEW: a file or link planted under this name is never opened.
      const HANDLE created = ::CreateFileA((path + file).c_str(), GENERIC_WRITE, kShareAll, nullptr,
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
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Native(handle), &size)) return LastFault();
    length = size.QuadPart;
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
    const std::string path = NativeName(name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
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
      const HANDLE file = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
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

  FileFault Remove(const std::string& pattern) override {
    const std::string path = NativeName(pattern);
    const std::string directory = DirectoryPart(path);
    if (!HasWildcard(path.substr(directory.size()))) {
      if (!::DeleteFileA(path.c_str())) return LastFault();
      return FileFault::None;
    }
    // The system matches the wildcards as its own DEL does.
    WIN32_FIND_DATAA entry{};
    const HANDLE search = ::FindFirstFileA(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return LastFault();
    std::vector<std::string> files;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files.push_back(directory + entry.cFileName);  // a pattern deletes files only
      }
    } while (::FindNextFileA(search, &entry));
    const DWORD ended = ::GetLastError();
    ::FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) return FaultFromWin32(ended);
    if (files.empty()) return FileFault::FileNotFound;
    for (const std::string& file : files) {
      if (::DeleteFileA(file.c_str())) continue;
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return FaultFromWin32(error);  // else gone meanwhile
    }
    return FileFault::None;
  }

  FileFault FinalName(const std::string& name, std::string& finalName) override {
    const std::string path = NativeName(name);
    finalName = name;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return FileFault::None;
    }
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, the handle is that of the
    // file the link names.
    const HANDLE file = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileFault::None;  // a dangling link is replaced itself
    constexpr DWORD kNameForm = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::string resolved(MAX_PATH, '\0');
    DWORD length = ::GetFinalPathNameByHandleA(file, resolved.data(),
                                               static_cast<DWORD>(resolved.size()), kNameForm);
    if (length >= resolved.size()) {  // too long: the size it needs, with its NUL
      resolved.resize(length);
      length = ::GetFinalPathNameByHandleA(file, resolved.data(),
                                           static_cast<DWORD>(resolved.size()), kNameForm);
    }
    ::CloseHandle(file);
    if (length == 0 || length >= resolved.size()) return FileFault::None;
    resolved.resize(length);
    // The system gives the name as \\?\C:\... or \\?\UNC\server\...; the
    // plain form serves as long as it is short enough to be one.
    const std::string kLocal = "\\\\?\\";
    const std::string kShare = "\\\\?\\UNC\\";
    std::string plain = resolved;
    if (resolved.rfind(kShare, 0) == 0) {
      plain = "\\\\" + resolved.substr(kShare.size());
    } else if (resolved.rfind(kLocal, 0) == 0) {
      plain = resolved.substr(kLocal.size());
    }
    finalName = plain.size() < MAX_PATH ? plain : resolved;
    return FileFault::None;
  }

  FileFault Rename(const std::string& from, const std::string& to) override {
    // WRITE_THROUGH: the call returns once the new name is on the disk, so
    // nothing is left for FlushDirectory to do.
    if (!::MoveFileExA(NativeName(from).c_str(), OwnSpelling(NativeName(to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastFault();
    }
    return FileFault::None;
  }

  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    const std::string fromPath = NativeName(from);
    const std::string toPath = NativeName(to);
    if (::CreateHardLinkA(toPath.c_str(), fromPath.c_str(), nullptr)) return FileFault::None;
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
    if (!::CopyFileA(fromPath.c_str(), toPath.c_str(), TRUE)) return LastFault();
    // The copy is a working file of the door, which must be able to delete
    // it again, even when the bulletin it copies is read-only.
    const DWORD attributes = ::GetFileAttributesA(toPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      (void)::SetFileAttributesA(toPath.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    FileFault fault = FileFault::None;
    const HANDLE copy = ::CreateFileA(toPath.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
      fault = LastFault();
    } else {
      if (!::FlushFileBuffers(copy)) fault = LastFault();
      ::CloseHandle(copy);
    }
    if (fault != FileFault::None) ::DeleteFileA(toPath.c_str());
    return fault;
  }

  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    const std::string pattern = WithSeparator(NativeName(directory)) + "*";
    names.clear();
    WIN32_FIND_DATAA entry{};
    const HANDLE search = ::FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // The root of an empty drive has no entry at all, not even ".".
      return error == ERROR_FILE_NOT_FOUND ? FileFault::None : FaultFromWin32(error);
    }
    do {
      const std::string name = entry.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(search, &entry));
    const DWORD ended = ::GetLastError();
    ::FindClose(search);
    return ended == ERROR_NO_MORE_FILES ? FileFault::None : FaultFromWin32(ended);
  }

  FileFault FlushDirectory(const std::string&) override {
    return FileFault::None;  // each rename was written through
  }

  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    const HANDLE file =
        ::CreateFileA(NativeName(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastFault();
    const ULONGLONG deadline =
        ::GetTickCount64() + static_cast<ULONGLONG>(waitSeconds > 0 ? waitSeconds : 0) * 1000u;
    // LockFileEx belongs to this handle: closing another handle of the same
    // file does not drop it, and the end of the process does.
    for (;;) {
      OVERLAPPED whole{};  // the range starts at byte 0 and covers any length
      if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole)) {
        break;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        ::CloseHandle(file);
        return FaultFromWin32(error);
      }
      if (::GetTickCount64() >= deadline) {
        ::CloseHandle(file);
        return FileFault::PermissionDenied;
      }
      ::Sleep(kLockPollMilliseconds);
    }
    handle = Wrap(file);
    return FileFault::None;
  }

  FileFault Unlock(FileHandle handle) override {
    OVERLAPPED whole{};
    ::UnlockFileEx(Native(handle), 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(Native(handle));
    return FileFault::None;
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

FileServices& SystemFileServices() {
  static Win32FileServices services;
  return services;
}

}  // namespace corvanto
