#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace corvanto {

// A commit that posts a waiting answer marks itself with a file in the
// bulletins' directory, whose name alone says what the commit renames into
// place, so that nothing but the directory has to reach the disk (its
// content, the answer file's name, only lets a later commit remove a posted
// marker whose answer is gone; a marker whose content was lost stays):
//   stem + "." + KEY + "." + ANSI + "." + ASCII + ".CMT"  a commit under way
//   stem + "." + KEY + ".PST"                             KEY is posted
// KEY is the answer's key as 16 upper-case hex digits; ANSI and ASCII are
// the identities of the new bulletins, LENGTH "-" MODIFIED in upper-case hex
// (MODIFIED as an unsigned 64-bit number), or "N" for one the commit leaves
// alone. Nothing that a commit's leftover clean-up or the backups take has
// sixteen hex digits right after the stem and its dot.

inline constexpr std::string_view kPendingMarkerSuffix = ".CMT";
inline constexpr std::string_view kPostedMarkerSuffix = ".PST";

/// What a commit renames over one bulletin: a rename keeps both.
struct BulletinIdentity {
  bool replaced = false;  // false: the commit leaves this bulletin alone
  std::int64_t length = 0;
  std::int64_t modified = 0;
};

/// The identity of a new bulletin from the status of its file.
BulletinIdentity IdentityOf(const FileStatus& status);

/// True when a bulletin that stands as `now` is the one `identity` names
/// (always, for one the commit leaves alone).
bool StandsAs(const FileStatus& now, const BulletinIdentity& identity);

/// What a marker's name holds.
struct CommitMarker {
  bool posted = false;  // the ".PST" form: no identities
  std::uint64_t key = 0;
  std::array<BulletinIdentity, 2> identities;  // ANSI, ASCII
};

/// The name of the marker of a commit under way, in the directory of
/// `stemName` (a stem with its directory, as BulletinNames holds it).
std::string PendingMarkerName(std::string_view stemName, std::uint64_t key,
                              const std::array<BulletinIdentity, 2>& identities);
/// The name of the marker that tells the answer `key` is posted.
std::string PostedMarkerName(std::string_view stemName, std::uint64_t key);

/// True for `entry`, a name in a directory, that is a marker of the stem
/// file name `stemFileName` (a name without directory), letters without
/// regard to case; `marker` then holds what its name says.
bool ReadCommitMarker(std::string_view entry, std::string_view stemFileName, CommitMarker& marker);

}  // namespace corvanto
