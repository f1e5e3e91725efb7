#pragma once

#include "textio/Text.h"

namespace corvanto {

/// Runs the door once over `commandTail`. Returns 0 at each normal end:
/// after the help screen, without an answer file, and after a full run.
/// Every failure ends the process through StopRun instead.
int RunDoor(const Text& commandTail);

/// Run as root on a board of another user's, makes the run that user for
/// good before anything of the board is opened (WorkAsBoardUser), and lets
/// the log file's lines, held until then, go to it. Stops the run
/// ("Permission denied") where root may not work on the board, and ("Path/File
/// access error") where the board's user may not read the current
/// directory, which holds the answer and drop files; the log line says why.
void TakeBoardUser(const Text& commandTail);

}  // namespace corvanto
