#pragma once

#include <string_view>

#include "textio/Text.h"

namespace corvanto {

/// The door's switch words as its command tail spells them (upper case);
/// a switch that takes a value ends with its "(".
inline constexpr std::string_view kTextfilesSwitch = "/TXTFILES(";
inline constexpr std::string_view kAlternateSwitch = "/ALTERNATE(";
inline constexpr std::string_view kDatedSwitch = "/DATED(";
inline constexpr std::string_view kNoKillSwitch = "/NOKILL";
inline constexpr std::string_view kKeepCaseSwitch = "/KEEPCASE";

/// The command tail: leading blanks skipped, cut at the first CR or NUL,
/// a to z upper-cased; the same text at every call.
Text ReadCommandTail();
/// The tail the door reads from the command line `raw`, by the same rules
/// (and cut at 32767 bytes, the most a text holds).
Text CommandTailOf(std::string_view raw);

}  // namespace corvanto
