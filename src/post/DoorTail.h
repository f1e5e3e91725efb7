#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanto {

/// The door's command tail from the arguments after corvanto-post's own
/// options: joined with one blank each, as the door joins its arguments.
std::string JoinDoorArguments(const std::vector<std::string>& arguments);

/// The tail corvanto-post gives the door: the joined arguments with
/// /KEEPCASE at the end (unless it is there already), so the door shows the
/// caller's name as the host holds it. A value left open at the end is
/// closed first, so the switch does not become part of it.
std::string DoorTailOf(const std::vector<std::string>& arguments);

/// The tail for the door run in another directory than the one it was
/// meant for, where `startName` (a DOS name ending with "\") reaches the
/// start directory from there. The door reads the last /TXTFILES( of the
/// tail (any case) as its textfiles directory, the current one when there
/// is none: a relative one gets `startName` in front, an absolute one
/// ("\...", "/...", "C:...") stays, and without one "/TXTFILES(startName)"
/// is added at the end. Nothing when `startName` is needed but would change
/// what the door reads elsewhere in the tail (it holds ")", "?", "/" or
/// "HELP").
std::optional<std::string> TailForOtherDirectory(const std::string& tail,
                                                 const std::string& startName);

}  // namespace corvanto
