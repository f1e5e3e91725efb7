#pragma once

#include "textio/Text.h"

namespace corvanto {

/// Runs the door once over `commandTail`. Returns 0 at each normal end:
/// after the help screen, without an answer file, and after a full run.
/// Every failure ends the process through StopRun instead.
int RunDoor(const Text& commandTail);

}  // namespace corvanto
