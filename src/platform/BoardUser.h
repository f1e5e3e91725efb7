#pragma once

#include <string>

namespace corvanto {

/// What WorkAsBoardUser did with the run's identity.
enum class BoardUserStep {
  AsStarted,  // not root, or root on a board of root's own that nobody else may write
  Switched,   // the run is the board's user from here on, for good
  Refused,    // root may not work on this board: nothing changed, the run must stop
};

/// The outcome of WorkAsBoardUser.
struct BoardUser {
  BoardUserStep step = BoardUserStep::AsStarted;
  std::string name;     // Switched: the board's user, as /etc/passwd names it
  std::string problem;  // Refused: why, and the one command that mends it
  /// Switched, where the board's user may not read and enter the current
  /// directory (so not find what a host leaves there): "the board's user
  /// bbs may not read the current directory /root/node"; else empty.
  std::string currentDirectoryProblem;
};

/// True while the process runs as root (effective user 0); never on Windows.
bool RunsAsRoot();

/// The name of the user the process works as (its effective user, as
/// /etc/passwd names it; on Windows the logged-on user), for messages.
std::string RunningUserName();

/// Run as root (effective user 0) on a board whose directory `directory`
/// (a DOS directory ending with "\"; a missing one stands for the nearest
/// directory above it that exists) belongs to another user, takes that
/// user's identity for the rest of the process: its user, its primary group
/// and the groups /etc/group lists it in (read from those files), as real,
/// effective and saved ids, checked once taken. Every file opened after it,
/// the log included, is opened as that user. Refused, with nothing changed:
/// an owner /etc/passwd does not name, a switch that does not take, and a
/// directory of root's that its group or others may write. Not root, or a
/// board of root's: nothing changes. Windows has no such switch: AsStarted.
BoardUser WorkAsBoardUser(const std::string& directory);

/// Where the existing entry `name` (a DOS name: a file, or a directory and
/// everything within it, no link followed) is not wholly owned by the
/// board's user (the owner of `boardDirectory`, a DOS directory): a phrase
/// with whose it is and the one command that mends it ("root's, not the
/// board's user bbs's: chown -R bbs: /srv/bbs/NEWS.WAIT"). Empty where all
/// of it is the user's, where it is missing, where the board's directory
/// is root's, or where the system cannot tell (Windows).
std::string NotTheBoardUsers(const std::string& name, const std::string& boardDirectory);

}  // namespace corvanto
