#pragma once

#include "door/DoorState.h"

namespace corvanto {

/// Writes the new ASCII bulletin: the lines of the ANSI one without any
/// escape sequence, into a replacement of the ASCII bulletin name.
void WriteAsciiBulletin(const DoorState& state);

}  // namespace corvanto
