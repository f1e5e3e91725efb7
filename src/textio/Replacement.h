#pragma once

#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

/// Opens a new, exclusively created temporary file beside `name`, to be
/// written in its place. Its CloseFile puts it on the disk; it replaces
/// `name` only at CommitReplacements.
TextFile OpenReplacement(const Text& name);

/// Renames every closed replacement over its file, in the order they were
/// opened, then puts the directory on the disk. Until the last rename has
/// succeeded the first file's old content is kept aside, and a failure puts
/// it back, so either all files are new or all are as they were.
void CommitReplacements();

/// Discards every replacement not yet committed and puts back a file kept
/// aside; the failure stop calls it.
void AbandonReplacements();

/// Takes the exclusive lock `name` (created when missing, never deleted),
/// waiting up to 30 seconds for another run: "Permission denied" after that.
void HoldBulletinLock(const Text& name);
/// Lets the lock go; nothing happens when none is held.
void ReleaseBulletinLock();

/// Deletes the temporary files that a killed run left beside the bulletins
/// `bulletinStem` + ".ANS" and + ".ASC"; call it only while holding the lock.
void RemoveLeftoverReplacements(const Text& bulletinStem);

}  // namespace corvanto
