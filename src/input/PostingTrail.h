#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "platform/Files.h"

namespace corvanto {

/// The board's trail beside the bulletins: the stem and this, NEWS.TRAIL.
/// One line for each article a caller posted and each caller refused, for
/// the sysop (corvanto-admin trail) and for the counts that span calls.
inline constexpr std::string_view kTrailExtension = ".TRAIL";

/// The trail's size at most: an entry that would take it past this first
/// drops the oldest entries, keeping the newest half.
inline constexpr std::size_t kTrailLimit = 256 * 1024;

/// What the trail's kind field says.
inline constexpr char kTrailPosted[] = "posted";
inline constexpr char kTrailRefused[] = "refused";

/// One line of the trail: its fields, tab apart, ended by CR LF; a control
/// byte in a field is written as a blank.
struct TrailEntry {
  std::string time;     // YYYY-MM-DD HH:MM:SS, local
  std::string kind;     // kTrailPosted or kTrailRefused
  std::string name;     // the caller's name (CP437); empty before it was known
  std::string node;     // the node's directory, as the system shows it
  std::string address;  // the caller's internet address; empty when none
  std::string detail;   // the article's subject (CP437), or why the caller was refused
};

/// Whether a trail call takes the board's lock or runs under the one its
/// caller holds already (a lock of the same process is not taken twice).
enum class TrailLock { Take, Held };

/// The trail of the board `board`.
std::string TrailNameOf(const BulletinNames& board);

/// Appends `entry` to the board's trail under the board's lock (waiting
/// for it as a commit does) and puts it on the disk; an entry past
/// kTrailLimit first rewrites the trail with its newest half and, of the
/// older entries, the posts of the entry's day (up to a quarter of the
/// limit), in full beside it and renamed over it (what a killed rewrite left
/// beside it goes then).
/// A trail that is a link or no file is not written (AccessError).
FileFault AppendToTrail(const BulletinNames& board, const TrailEntry& entry,
                        TrailLock lock = TrailLock::Take);

/// The trail's entries, oldest first, read under the board's lock; a
/// missing trail has none. A line that is no entry (cut by a kill) is
/// passed over.
FileFault ReadTrail(const BulletinNames& board, std::vector<TrailEntry>& entries,
                    TrailLock lock = TrailLock::Take);

/// How many articles the trail `entries` says were posted on `day`
/// (YYYY-MM-DD) by the caller `name` (SameCallerName) or, where `address` is
/// not empty, from that address.
int PostsOnDay(const std::vector<TrailEntry>& entries, std::string_view day, std::string_view name,
               std::string_view address);

}  // namespace corvanto
