#pragma once

#include "textio/Text.h"

namespace corvanto {

/// The command tail: leading blanks skipped, cut at the first CR or NUL,
/// a to z upper-cased; the same text at every call.
Text ReadCommandTail();

}  // namespace corvanto
