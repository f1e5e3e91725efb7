#pragma once

#include <optional>
#include <string>

#include "textio/Text.h"

namespace corvanto {

/// The door drop file, in the current directory.
inline const Text kDropFileName = "DORINFO1.DEF";

/// The poster's name of an article whose drop file names no caller.
inline constexpr char kDefaultPosterName[] = "SysOp";

/// How the name lines' case is made.
enum class NameCase {
  /// Each line's first byte raised and the rest lowered, as old hosts'
  /// capitals need: "MARY ANN" and "Mary Ann" both give "Mary ann".
  Capitalised,
  /// Each line as written ("John McDonald", "JMac"), except a line all in
  /// capitals or all in small letters, which is capitalised word by word
  /// ("JOHN SMITH" and "john smith" give "John Smith").
  AsWritten,
};

/// The poster's name from lines 7 and 8 of the door drop file (twelve lines
/// are read, a lone LF ending a line too; fewer stop the run with "Input past
/// end of file"). Bytes below 20h become blanks first.
Text ReadPosterName(NameCase nameCase = NameCase::Capitalised);

/// The poster's name that ReadPosterName reads from a drop file whose bytes
/// are `bytes`, by the same rules; nothing where the door would stop on
/// them (fewer than twelve lines, a line longer than a text holds).
std::optional<Text> PosterNameInDropFile(std::string bytes, NameCase nameCase);

/// Joins a first and a last name as read, each line's case made as
/// `nameCase` says and its blanks trimmed at both ends (with Capitalised,
/// the case is made before the trimming, so a leading blank is the byte
/// raised); the last name follows after one blank unless it is empty (with
/// AsWritten, an empty first name leaves no blank in front).
Text PosterNameOf(const Text& firstName, const Text& lastName,
                  NameCase nameCase = NameCase::Capitalised);

}  // namespace corvanto
