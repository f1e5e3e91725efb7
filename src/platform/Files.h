#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DosNames.h"

namespace corvanto {

/// How a file is opened. Every open takes no lock: other programs may read
/// and write the file meanwhile (the DOS sharing mode deny-none). Only a
/// regular file opens: a directory, FIFO, device, socket or pipe at the name
/// gives AccessError, and no open waits for one.
enum class FileMode {
  Read,         // an existing file, read access
  Write,        // created when missing, earlier content discarded
  ReadWrite,    // created empty when missing, content kept
  Append,       // created empty when missing; every write goes to the end, whole
  ReadNoLink,   // as Read, but a symbolic link at the name gives AccessError
  WriteNoLink,  // as Write, but a symbolic link at the name gives AccessError
};

/// Why a file service failed; FileFaultMessage gives the text of each.
enum class FileFault {
  None,
  PathNotFound,
  FileNotFound,
  PermissionDenied,
  AccessError,
  DiskNotReady,
  DiskMediaError,
  DeviceUnavailable,
  DeviceFault,
  DeviceIoError,
  TooManyFiles,
  DiskFull,
  /// Windows: the console asked the program to end (Ctrl+C, Ctrl+Break, the
  /// console closing, log-off). Every later call that starts new work gives
  /// it too, so the run ends through the failure stop; the calls that a
  /// commit and the stop's clean-up make (Close, Remove, Rename, KeepCopy,
  /// FlushToDisk, FlushDirectory, Unlock) never give it.
  Interrupted,
  /// The file system refuses to lock files (ENOLCK and its kin: no locks
  /// available, locks not supported). The door's texts show it as "Device
  /// I/O error"; plain wording names it.
  LocksUnavailable,
};

/// What the system said of a file service's call that failed: the fault
/// the call gave and the system's own text of its error (strerror on
/// POSIX, FormatMessage on Windows: "No such file or directory", "The
/// system cannot find the path specified."); the text is empty where the
/// fault is the services' own finding (a directory where a file must be).
struct SystemError {
  FileFault fault = FileFault::None;
  std::string text;
};

/// An open file: a descriptor on POSIX, a HANDLE on Windows.
struct FileHandle {
  std::intptr_t value = -1;
};

/// What stands at a name. Link only ever comes from LinkStatus.
enum class EntryKind { Missing, File, Directory, Other, Link };

struct FileStatus {
  EntryKind kind = EntryKind::Missing;
  std::int64_t length = 0;
  std::int64_t modified = 0;  // when a file's content last changed, in the system's own ticks
};

/// How many of FileStatus::modified's ticks make a second on this system.
extern const std::int64_t kModifiedTicksPerSecond;

/// The host's file services in the door's own terms. Every name is a DOS
/// name: "\" (or "/") separates its parts, each existing part is matched
/// without regard to ASCII case, and a drive letter ("C:") gives
/// DeviceUnavailable on POSIX. A name found by case-insensitive matching is
/// used under its own spelling; a missing last part is created as given.
class FileServices {
 public:
  virtual ~FileServices() = default;

  virtual FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) = 0;
  /// Creates a new file named `stem` + an unpredictable tail + `suffix` in
  /// `directory` (a DOS directory ending with "\"), exclusively: an existing
  /// file or link of that name is never opened. Gives the handle, opened for
  /// writing, and the DOS name.
  virtual FileFault CreateUnique(const std::string& directory, const std::string& stem,
                                 const std::string& suffix, FileHandle& handle,
                                 std::string& name) = 0;
  /// Reads up to `capacity` bytes; `got` is 0 only at the end of the file.
  virtual FileFault Read(FileHandle handle, char* buffer, std::size_t capacity,
                         std::size_t& got) = 0;
  /// Writes all `size` bytes or fails.
  virtual FileFault Write(FileHandle handle, const char* bytes, std::size_t size) = 0;
  virtual FileFault Length(FileHandle handle, std::int64_t& length) = 0;
  /// Moves the place of the next read to `offset` bytes from the file's start.
  virtual FileFault Seek(FileHandle handle, std::int64_t offset) = 0;
  /// Asks the system to start writing the file's bytes to the disk, without
  /// waiting (Linux sync_file_range(2)); where there is no such request it
  /// does nothing. FlushToDisk still follows.
  virtual FileFault StartFlushToDisk(FileHandle handle) = 0;
  /// Puts the file's bytes on the disk (fsync); a failure is final.
  virtual FileFault FlushToDisk(FileHandle handle) = 0;
  virtual FileFault Close(FileHandle handle) = 0;

  /// What stands at `name`, without creating or changing anything. A missing
  /// file in an existing directory is EntryKind::Missing; a missing
  /// directory is PathNotFound.
  virtual FileFault Status(const std::string& name, FileStatus& status) = 0;
  /// What stands at `name` as Status tells it, except that a symbolic link
  /// at its last part is not followed: it is EntryKind::Link, whatever it
  /// names (Windows: any reparse point there, a junction too).
  virtual FileFault LinkStatus(const std::string& name, FileStatus& status) = 0;
  /// Deletes every file whose name matches `pattern`, which may hold the DOS
  /// wildcards ? and * in its last part; FileNotFound when none matches.
  virtual FileFault Remove(const std::string& pattern) = 0;
  /// The name of the file that `name` finally stands for: where `name` is a
  /// symbolic link to an existing file, that file's name; otherwise `name`.
  virtual FileFault FinalName(const std::string& name, std::string& finalName) = 0;
  /// Replaces `to` with `from` in one step (rename(2), MoveFileEx). The new
  /// file keeps the old one's permission bits (POSIX) or its attributes and
  /// access entries (Windows); a link at `to` is replaced itself. Windows:
  /// while another program's open file holds the rename off, it is tried
  /// again for some seconds.
  virtual FileFault Rename(const std::string& from, const std::string& to) = 0;
  /// Makes `to`, which must not exist, a second name of `from` (a hard link)
  /// or, where links are not supported, a full copy of it.
  virtual FileFault KeepCopy(const std::string& from, const std::string& to) = 0;
  /// The names of the entries of `directory` (a DOS directory ending with "\").
  virtual FileFault List(const std::string& directory, std::vector<std::string>& names) = 0;
  /// Creates the directory `name` (its parent must exist); AccessError when
  /// anything stands there already.
  virtual FileFault MakeDirectory(const std::string& name) = 0;
  /// Removes the directory `name`, which must be empty (AccessError when it
  /// is not; FileNotFound when it is gone).
  virtual FileFault RemoveEmptyDirectory(const std::string& name) = 0;
  /// Puts the directory's entries on the disk, after renames (POSIX fsync of
  /// the directory; nothing to do on Windows).
  virtual FileFault FlushDirectory(const std::string& directory) = 0;
  /// Takes an exclusive lock on `name`, created when missing and never
  /// deleted; waits up to `waitSeconds` for another run to let go, then gives
  /// PermissionDenied; a wait ends with Interrupted once the host asks the
  /// program to stop (platform/HostStop.h). The lock is an open-file-description lock over the
  /// whole file on Linux (flock where there is none), LockFileEx on Windows,
  /// so it lasts until Unlock or the end of the process, whatever else is
  /// closed, and nodes of both builds on one shared directory meet.
  virtual FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) = 0;
  virtual FileFault Unlock(FileHandle handle) = 0;
  /// Writes the time of taking into the lock file that `handle` (from Lock)
  /// holds, so that a run that finds the lock held can tell since when
  /// (the file's time of change). Never fails: a lock file that cannot be
  /// written is still a lock. Services without a disk of their own do
  /// nothing.
  virtual void StampLock(FileHandle /*handle*/) {}

  /// What the system said of the last call of these services, when that
  /// call failed; services that do not tell give no fault.
  virtual SystemError LastError() const { return {}; }
};

/// The real services of this OS (one definition per OS).
FileServices& SystemFileServices();
/// What every file operation of the door uses.
FileServices& CurrentFileServices();
/// Replaces the services (tests; and the web refresh, which reads through
/// services of its own for a while); nullptr restores the system's.
void UseFileServices(FileServices* services);

/// Tells ShownFileName and NativeFileName that the sysop wrote a directory
/// as `given` ("/srv/bbs/nwes/"): a name that begins with it in another
/// case, as the door's upper-cased names do ("/SRV/BBS/NWES/\NEWS.ANS"),
/// is shown with it as written. Each call adds one.
void ShowDirectoryAs(const std::string& given);
/// `name` with a directory that ShowDirectoryAs told at its start as the
/// sysop wrote it, and "/\" (a "\" that the door added after a "/") as one
/// separator.
std::string AsWritten(const std::string& name);

/// The DOS name `name` as the sysop finds the file (for messages and the
/// log): this system's separators, each existing part as the disk spells
/// it, the current directory in front of a relative name, and a name that
/// goes up ("..") shown where it leads.
std::string ShownFileName(const std::string& name);

/// The DOS name `name` as this system writes it, for a message that names
/// a file as the sysop gave it: this system's separators, each existing part
/// as the disk spells it; a relative name stays relative.
std::string NativeFileName(const std::string& name);

/// What keeps the owner of the directory that holds the existing file
/// `name` (the board's user, under whom the door posts) from reading it, or
/// from reading and writing it with `readWrite` (a lock): a short phrase
/// ("the board's user bbs may not read and write it: root's, mode 0600"),
/// or empty where nothing does, where the file is missing, where the
/// directory is root's, or where the system cannot tell (Windows).
std::string OwnerAccessProblem(const std::string& name, bool readWrite);

/// The message of the failure table for `fault` ("Path not found", ...);
/// under FaultWording::Plain a fault that the table names only by another
/// one's text is told in plain words instead.
const char* FileFaultMessage(FileFault fault);

/// How FileFaultMessage words a fault: the door's own texts (the default),
/// or plain words where the door's text says something else (the front end
/// and the sysop's tool choose these in their mains).
enum class FaultWording { Dos, Plain };
void UseFaultWording(FaultWording wording);
FaultWording CurrentFaultWording();
/// The plain words of a fault whose door's text says something else
/// ("the file system cannot lock files"), or nullptr.
const char* FileFaultPlainWords(FileFault fault);

/// The system's own words for `fault` where no call told them: the text
/// this system gives for the error that stands first for the fault
/// ("No such file or directory" for PathNotFound on POSIX).
std::string SystemWordsOf(FileFault fault);

/// Why the call of the current file services that just gave `fault`
/// failed, in the system's words: what the system said of that call, else
/// SystemWordsOf. The reason in every message and log line of the front
/// end and the sysop's tool.
std::string FaultReason(FileFault fault);

/// Where the locks of a file system reach.
enum class LockReach {
  OtherMachines,  // to every machine that mounts it (or nothing says otherwise)
  ThisMount,      // to this mount alone: another machine's node never meets them
};

/// The file system that holds an existing directory, as far as its locks go.
struct FileSystemLocks {
  LockReach reach = LockReach::OtherMachines;
  std::string type;  // the system's name of its type ("fuse.sshfs", "NTFS"), or empty
};

/// What holds the directory `directory` (a DOS name ending with ""): its
/// type as the system names it and whether its locks reach other machines,
/// known by the type (the FUSE clients of sshfs and smbnetfs keep locks per
/// mount; GlusterFS's and the kernel's clients of NFS and SMB pass them on).
FileSystemLocks LocksOfFileSystem(const std::string& directory);

}  // namespace corvanto
