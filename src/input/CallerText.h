#pragma once

#include "textio/Text.h"

namespace corvanto {

/// `line` with each byte below 20h made a blank (20h), so text that a caller
/// wrote can plant no escape sequence or host control code in the bulletins
/// that later callers see. The length is kept, and so is every other byte.
Text BlankControlBytes(const Text& line);

}  // namespace corvanto
