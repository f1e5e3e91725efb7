/*
 * Checks whether a board's lock file can keep nodes apart, and uses that lock to retry a
 * bulletin's open. The check asks first how far the file system's locks reach, which needs no lock
 * file, and only then tries the lock itself. Problems come back as text for the sysop, while other
 * faults come back as codes for the caller to word.
 */
#include "input/BoardLocks.h"

#include <utility>

#include "input/BoardSettings.h"
#include "platform/Clock.h"

namespace corvanto {
namespace {

constexpr char kSharedLockPlaces[] =
    "a local disk, NFS or SMB through the kernel's own client, or GlusterFS";

std::string BoardDirectory(const BulletinNames& names) {
  return WhereOf(DirectoryPart(names.lock.bytes()));
}

std::string TypeOf(const FileSystemLocks& locks) {
  return locks.type.empty() ? "a file system" : "a file system of type " + locks.type;
}

}  // namespace

std::string LockReachProblem(const BulletinNames& names, const MachinesReading& machines) {
  const std::string directory = BoardDirectory(names);
  const FileSystemLocks locks = LocksOfFileSystem(directory);
  if (locks.reach == LockReach::OtherMachines || machines.oneMachine) return "";
  std::string problem =
      "the board's directory " + ShownFileName(directory) + " is on " + TypeOf(locks) +
      ", whose locks do not reach other machines, so nodes on two machines "
      "could post at once and lose articles: put the board on " +
      kSharedLockPlaces + "; or, where no other machine posts to it, set " + kMachinesSetting +
      " = one in the settings file (or " + kMachinesVariable + "=one, or --one-machine)";
  // An unreadable setting counts as several machines, so its reason is added to explain why the
  // board did not pass.
  if (!machines.problem.empty()) problem += " (" + machines.problem + ")";
  return problem;
}

std::string LockFailureProblem(const BulletinNames& names) {
  const FileSystemLocks locks = LocksOfFileSystem(BoardDirectory(names));
  return "the lock file " + ShownFileName(names.lock.bytes()) +
         " cannot be locked: " + TypeOf(locks) +
         " that cannot lock files (no locks available), so two nodes could post at once and "
         "lose articles: mount it with locking (NFS: lockd and rpc.statd running, no nolock "
         "option) or put the board on " +
         kSharedLockPlaces;
}

BoardLockCheck BoardLockProblem(const BulletinNames& names, MissingLock missing) {
  std::string problem = LockReachProblem(names, ConfiguredOneMachine());
  if (!problem.empty()) return {std::move(problem)};
  FileServices& files = CurrentFileServices();
  FileStatus status;
  // With Leave, a status that fails counts as a missing file, so nothing is made and no fault is
  // reported.
  if (missing == MissingLock::Leave &&
      (files.Status(names.lock.bytes(), status) != FileFault::None ||
       status.kind != EntryKind::File)) {
    return {};
  }
  FileHandle handle;
  // A wait of 0 seconds: a lock held elsewhere comes back at once as a fault, with no problem
  // text.
  const FileFault lockFault = files.Lock(names.lock.bytes(), 0, handle);
  if (lockFault == FileFault::None) {
    (void)files.Unlock(handle);
    return {};
  }
  if (lockFault == FileFault::LocksUnavailable) return {LockFailureProblem(names), lockFault};
  return {"", lockFault};
}

FileFault OpenBulletinToRead(const BulletinNames& names, const std::string& name,
                             FileHandle& handle) {
  FileServices& files = CurrentFileServices();
  const FileFault first = files.Open(name, FileMode::Read, handle);
  // Success and every other fault return here without touching the lock; a bulletin that is really
  // missing goes on to the second open too.
  if (first != FileFault::FileNotFound && first != FileFault::DeviceIoError &&
      first != FileFault::PermissionDenied) {
    return first;
  }
  FileHandle lock;
  // Without the lock the second open could meet the same rename, so the first fault stands.
  if (files.Lock(names.lock.bytes(), WaitLimitSeconds(), lock) != FileFault::None) return first;
  const FileFault again = files.Open(name, FileMode::Read, handle);
  (void)files.Unlock(lock);
  return again;
}

}  // namespace corvanto
