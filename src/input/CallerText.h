#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "textio/Text.h"

namespace corvanto {

/// `line` with each byte below 20h made a blank (20h), so text that a caller
/// wrote can plant no escape sequence or host control code in the bulletins
/// that later callers see. The length is kept, and so is every other byte.
Text BlankControlBytes(const Text& line);

/// The most body lines a caller's article takes.
inline constexpr std::size_t kCallerBodyLines = 98;

/// `line` as rows of at most `limit` bytes, wrapped as the caller's editor
/// wraps a line that reaches its limit: where the byte past the limit is a
/// blank, the row ends there and that blank goes; otherwise the row ends
/// before the row's last blank (blanks before it dropped) and the word
/// after it begins the next row; a row without a blank is cut at the limit.
/// A line within the limit is its one row.
std::vector<std::string> WrapCallerLine(const std::string& line, std::size_t limit);

}  // namespace corvanto
