#pragma once

#include <string>

#include "bulletin/BulletinNames.h"
#include "input/BoardSettings.h"
#include "platform/Files.h"

namespace corvanto {

/// Why the bulletins' lock of the board `names` cannot keep apart nodes on
/// several machines: its directory is on a file system whose locks stay on
/// the one mount (the FUSE clients of sshfs and smbnetfs), and the board is
/// not said to have one machine (`machines`, from ConfiguredOneMachine,
/// whose problem tells why the setting could not be read).
/// A plain message naming the file system and what to use instead; empty
/// where nothing stands in the way.
std::string LockReachProblem(const BulletinNames& names, const MachinesReading& machines);

/// The plain message for the board's lock `names.lock` that cannot be taken
/// because its file system refuses locks (FileFault::LocksUnavailable):
/// which file system, and what to use instead.
std::string LockFailureProblem(const BulletinNames& names);

/// Whether a check may make the lock file where it is missing.
enum class MissingLock { Make, Leave };

/// LockReachProblem with the board's setting read as the programs read it
/// (ConfiguredOneMachine), then a try of the lock itself (let go at once;
/// another run's lock is no problem; a missing lock file is made, or with
/// MissingLock::Leave not tried): the first problem met, or empty, with
/// the fault of the try, for the caller's own message of a fault other than
/// LocksUnavailable.
struct BoardLockCheck {
  std::string problem;                    // empty: none
  FileFault lockFault = FileFault::None;  // of the try; None where it was not made
};
BoardLockCheck BoardLockProblem(const BulletinNames& names, MissingLock missing);

/// Opens the bulletin `name` of the board `names` for reading outside the
/// lock. Where another node is renaming a new bulletin over it, a network
/// file system can report the file as gone or failed for a moment: such an
/// open is made again under the board's lock (waiting for it as a commit
/// does), where no replacement runs, and the lock goes once it is open.
/// Gives the fault of the last open.
FileFault OpenBulletinToRead(const BulletinNames& names, const std::string& name,
                             FileHandle& handle);

}  // namespace corvanto
