#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// The switch that names `directory`: /TXTFILES(`directory`).
std::string TextfilesSwitch(const std::string& directory);

/// True when `tail` holds a /TXTFILES( in any case.
bool HasTextfilesSwitch(const std::string& tail);

/// The door's command tail from the arguments after corvanto-post's own
/// options: joined with one blank each, as the door joins its arguments.
std::string JoinDoorArguments(const std::vector<std::string>& arguments);

/// The tail corvanto-post gives the door: the joined arguments with
/// /KEEPCASE at the end (unless it is there already), so the door shows the
/// caller's name as the host holds it. A value left open at the end is
/// closed first, so the switch does not become part of it.
std::string DoorTailOf(const std::vector<std::string>& arguments);

/// The tail for the door run inside a waiting entry: the value of the last
/// /TXTFILES( of `tail` (any case) replaced by `textfilesFromEntry`, the
/// switch added when there is none, and /DATED(`postedDate`) at the end.
/// A value that runs to the end of the tail (no ")") is closed first, so
/// neither added switch becomes part of it.
std::string TailInWaitingEntry(const std::string& tail, const std::string& textfilesFromEntry,
                               const std::string& postedDate);

}  // namespace corvanto
