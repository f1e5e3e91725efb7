#pragma once

#include <array>
#include <string>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "textio/Text.h"

namespace corvanto {

// Rotated backups of a board's bulletins: on for a board whose first
// bulletins the tools make (TurnBackupsOnForNewBoard), off on an older board
// until the sysop turns them on.
// Everything they use beside the bulletins is named after the prefix and
// after nothing that a commit's leftover clean-up takes:
//   stem + ".BAK"                            the setting, "keep N", while they are on
//   stem + ".BAK." + version + ".ANS"/".ASC" one kept pair
// A version is the local time of the commit that kept it, YYYYMMDD-HHMMSS,
// with ".2", ".3" ... after it when one second saw several commits.

/// How many kept pairs a board keeps unless told.
inline constexpr int kDefaultBackupCount = 10;

/// One kept pair; a bulletin that did not exist then has no file in it.
struct BackupVersion {
  std::string version;
  std::string ansi;   // the DOS name of its ANSI bulletin, "" when it has none
  std::string ascii;  // likewise
};

/// The setting's name: stem + ".BAK".
Text BackupSettingName(const BulletinNames& names);

/// How many pairs the board keeps: 0 while backups are off (no setting).
/// A setting that holds no count greater than 0 keeps the default count.
int BackupKeepCount(const BulletinNames& names);

/// The kept pairs, oldest first.
std::vector<BackupVersion> ListBackups(const BulletinNames& names);

/// Keeps the bulletins `targets` (ANSI, ASCII: the files that the bulletin
/// names finally stand for) as they are now as a new version, as second
/// names of the same files where the system allows. Each name made is put
/// in `made` at once, so that a failure stop part-way can take them back.
void KeepBackup(const BulletinNames& names, const std::array<std::string, 2>& targets,
                std::vector<std::string>& made);

/// Turns backups on, keeping the default count, for a board that has no
/// bulletin and no backup setting yet: a new board, whose first post is
/// about to make its bulletins. The setting is written under a temporary
/// name, put on the disk and renamed into place. A board with either
/// bulletin or a setting keeps what it has. True when it turned them on;
/// never stops the run (a setting that cannot be written leaves them off).
bool TurnBackupsOnForNewBoard(const BulletinNames& names);

/// Deletes the oldest pairs while there are more than `keep`; never stops
/// the run: a pair that cannot be deleted now stays for the next commit.
void PruneBackups(const BulletinNames& names, int keep);

}  // namespace corvanto
