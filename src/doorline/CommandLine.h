#pragma once

#include <string_view>

#include "textio/Text.h"

namespace corvanto {

/// The command tail: leading blanks skipped, cut at the first CR or NUL,
/// a to z upper-cased; the same text at every call.
Text ReadCommandTail();
/// The tail the door reads from the command line `raw`, by the same rules
/// (and cut at 32767 bytes, the most a text holds).
Text CommandTailOf(std::string_view raw);

}  // namespace corvanto
