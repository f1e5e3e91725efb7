#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"
#include "platform/Clock.h"

namespace corvanto {

/// The files that a killed run (of the door or of this tool) left beside the
/// bulletins of `place`: replacements and kept-aside bulletins.
std::vector<std::string> LeftoversOf(const BoardPlace& place);

/// What would stop the board's user (the owner of the bulletins'
/// directory) from posting: a lock it may not read and write, a bulletin or
/// backup setting it may not read. One finding a file.
std::vector<std::string> PostBlockersOf(const BoardPlace& place);

/// What in the board the board's user (the owner of the bulletins'
/// directory) does not own: the waiting room and its entries, the backup
/// setting and kept pairs, the markers, the web setting and the web files.
/// One finding each, with the command that mends it.
std::vector<std::string> ForeignOwnedOf(const BoardPlace& place);

/// One line for each marker that a killed commit left beside the bulletins
/// of `place` (bulletin/CommitMarkers.h): those of a commit under way and
/// those of an article posted whose answer has not come back.
std::vector<std::string> MarkerFindings(const BoardPlace& place);

/// The day number of `date`: days since 1970-01-01 in the Gregorian
/// calendar, by which `remove --older-than` counts an article's age.
long DayNumber(const CalendarDate& date);

/// Runs `command` (remove, restore, backups or clear-markers) with the
/// words after it. Every change goes through the door's lock and commit;
/// with `dryRun` each tells what it would change and changes nothing (no
/// lock is taken).
int RunChangeCommand(const BoardPlace& place, const std::string& command,
                     const std::vector<std::string>& words, bool dryRun);

}  // namespace corvanto
