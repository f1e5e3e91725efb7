#pragma once

#include "door/DoorState.h"

namespace corvanto {

/// The questionnaire's answer file, in the current directory.
inline const Text kAnswerFileName = "CORVANTO.ASW";

/// Reads the new article from the answer file into entryLines and
/// entryLineCount: the first 100 lines kept (later ones read and ignored),
/// a lone LF ending a line too, each byte below 20h made a blank, the empty
/// lines at the end dropped. A file of empty lines only gives a count of 0:
/// no article. Deletes nothing: the run removes the file once the bulletins
/// are committed.
void ReadAnswerFile(DoorState& state);

}  // namespace corvanto
