#pragma once

#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "door/DoorState.h"

namespace corvanto {

/// Writes the new `bulletin` of the run into `commit`, ready to commit: the
/// article of `state` with the switches and colours of its settings (the
/// ASCII bulletin takes no colour), and the earlier lines its scan chose.
void WriteNewBulletin(BulletinCommit& commit, Bulletin bulletin, const DoorState& state);

}  // namespace corvanto
