/*
 * Takes the board's lock and keeps it for a time, or tries it once, and prints how that went.
 * RunLockCommand picks the path by the first word, once wildcards are refused. A hold first checks
 * that the lock can keep nodes apart, then watches for a stop, takes the lock and sleeps in short
 * steps until the stop or the time comes; a try goes straight to the lock. On both paths a
 * permission fault means that another run holds it, and other faults end in StopOnLockFault.
 */
#include "admin/LockCommand.h"

#include <cstdio>

#include "admin/AdminBoard.h"
#include "bulletin/BulletinCommit.h"
#include "input/BoardLocks.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/HostStop.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

constexpr int kStopLookMilliseconds = 100;

// The seconds of `lock hold --seconds N`: 0 (until stopped) without it.
int HoldSeconds(const std::vector<std::string>& words) {
  if (words.size() == 1) return 0;
  // With one word already dealt with, words[1] exists for the message; a bare --seconds without
  // its number stops here too.
  if (words.size() != 3 || words[1] != "--seconds") {
    StopAdminUsage("lock hold: unexpected " + words[1] + " (lock hold [--seconds N])");
  }
  int seconds = 0;
  for (const char digit : words[2]) {
    // The bound is tested before the next digit goes in, so the value gets no higher than 864009
    // and cannot overflow.
    if (digit < '0' || digit > '9' || seconds > 86400) StopAdminUsage("--seconds: 1 to 86400");
    seconds = seconds * 10 + (digit - '0');
  }
  // Catches what the loop lets through: 0, an empty word, or a last digit that passes the limit,
  // as in 864000.
  if (seconds < 1 || seconds > 86400) StopAdminUsage("--seconds: 1 to 86400");
  return seconds;
}

// The lock's fault as the tool's stop tells it.
[[noreturn]] void StopOnLockFault(const BoardPlace& names, FileFault fault) {
  if (fault == FileFault::LocksUnavailable) StopAdmin(LockFailureProblem(names));
  StopAdmin(names.Shown(names.lock.bytes()) + ": " + FaultReason(fault));
}

int HoldLock(const BoardPlace& names, int seconds) {
  RefuseUnsharedLocks(names);
  // Comes before the lock is taken, so that a stop during the hold ends the loop below and the
  // unlock still runs.
  WatchForHostStop();
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  const FileFault fault = TakeBoardLock(names, handle);
  if (fault == FileFault::PermissionDenied) {
    StopAdmin(names.Shown(names.lock.bytes()) + " stays held by another run (waited " +
              std::to_string(WaitLimitSeconds()) + " s)");
  }
  if (fault != FileFault::None) StopOnLockFault(names, fault);
  const std::string lock = names.Shown(names.lock.bytes());
  Print(Printable("holding " + lock + ": no node that shares this lock posts until " +
                  (seconds > 0 ? std::to_string(seconds) + " s have passed or " : "") +
                  "you stop this (Ctrl+C)\n"));
  // Buffered output would otherwise stay unseen for the whole hold.
  std::fflush(stdout);
  LogToldLine("holding " + lock);
  // Time is counted in pauses, not read from a clock: 2 seconds are 20 pauses of 100 ms.
  for (int waited = 0; !HostStopRequested() && (seconds == 0 || waited < seconds * 1000);
       waited += kStopLookMilliseconds) {
    Pause(kStopLookMilliseconds);
  }
  (void)files.Unlock(handle);
  Print(Printable("let go of " + lock + "\n"));
  LogToldLine("let go of " + lock);
  return 0;
}

int TryLock(const BoardPlace& names) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  const FileFault fault = files.Lock(names.lock.bytes(), 0, handle);
  const std::string lock = names.Shown(names.lock.bytes());
  if (fault == FileFault::None) {
    (void)files.Unlock(handle);
    Print(Printable(lock + " is free: no run that shares this lock holds it\n"));
    return 0;
  }
  if (fault != FileFault::PermissionDenied) StopOnLockFault(names, fault);
  Print(Printable(lock + " is held by another run\n"));
  return 1;
}

}  // namespace

int RunLockCommand(const BoardPlace& names, const std::vector<std::string>& words) {
  RefuseWildcards(names);
  // HoldSeconds runs first, so a bad number stops the tool before the lock is touched.
  if (!words.empty() && words[0] == "hold") return HoldLock(names, HoldSeconds(words));
  if (words.size() == 1 && words[0] == "try") return TryLock(names);
  StopAdminUsage("lock: hold or try? (lock hold [--seconds N] | lock try)");
}

void RefuseUnsharedLocks(const BoardPlace& names) {
  const std::string problem = BoardLockProblem(names, MissingLock::Leave).problem;
  if (!problem.empty()) StopAdmin(problem + "; nothing was changed");
}

std::vector<std::string> LockFindings(const BoardPlace& names) {
  const std::string problem = BoardLockProblem(names, MissingLock::Leave).problem;
  if (problem.empty()) return {};
  return {problem};
}

}  // namespace corvanto
