#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"

namespace corvanto {

/// corvanto-admin lock hold [--seconds N] | lock try: the sysop's proof
/// that the nodes of two machines meet at the board's lock. `hold` takes
/// the lock as a commit does (waiting up to 30 seconds) and keeps it until
/// the tool is stopped (Ctrl+C, SIGTERM, SIGHUP) or N seconds pass, so that
/// no node on any machine that shares the lock can post meanwhile; `try`
/// tries it once without waiting and tells whether it was free (status 0)
/// or held by another run (status 1). A file system that cannot lock files
/// stops either with that said.
int RunLockCommand(const BoardPlace& names, const std::vector<std::string>& words);

/// Stops the tool before a change where the board's lock cannot keep nodes
/// apart (BoardLockProblem): a file system whose locks stay on this mount
/// while the board is not said to have one machine, or one that refuses
/// locks.
void RefuseUnsharedLocks(const BoardPlace& names);

/// The check's sentences about the board's lock: where it cannot keep nodes
/// apart. Makes nothing: a missing lock file is not tried.
std::vector<std::string> LockFindings(const BoardPlace& names);

}  // namespace corvanto
