#pragma once

#include "door/DoorState.h"

namespace corvanto {

/// Writes the new ANSI bulletin (header, the new article in its coloured box,
/// the carried-over lines, the closing prompt) into a replacement of the
/// ANSI bulletin name, closed and ready to commit when it returns.
void WriteAnsiBulletin(const DoorState& state);

}  // namespace corvanto
