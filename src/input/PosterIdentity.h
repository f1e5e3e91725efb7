#pragma once

#include "textio/Text.h"

namespace corvanto {

/// The door drop file, in the current directory.
inline const Text kDropFileName = "DORINFO1.DEF";

/// The poster's name from lines 7 and 8 of the door drop file (twelve lines
/// are read, a lone LF ending a line too; fewer stop the run with "Input past
/// end of file"). Bytes below 20h become blanks first.
Text ReadPosterName();

/// Joins a first and a last name as read: each capitalised (first byte
/// upper-cased, the rest lower-cased) before it is trimmed; the last name
/// follows after one blank unless it is empty.
Text PosterNameOf(const Text& firstName, const Text& lastName);

}  // namespace corvanto
