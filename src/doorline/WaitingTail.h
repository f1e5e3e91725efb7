#pragma once

#include <string>

#include "input/WaitingArticles.h"

namespace corvanto {

/// How the door reads `tail`, the command tail saved with a waiting entry
/// (skipped, cut and upper-cased as its own command line is), for the
/// waiting room's check before the door runs on it; UseDoorTailReader
/// takes it. A tail the door would stop on is not readable.
DoorTailReading ReadTailAsDoor(const std::string& tail);

}  // namespace corvanto
