#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// `byte` with a to z raised to A to Z, as DOS raises names; every other
/// byte as it is, CP437 letters too.
constexpr char AsciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}
/// `byte` with A to Z lowered to a to z; every other byte as it is.
constexpr char AsciiLower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

/// True when two names are the same without regard to ASCII case, as DOS
/// compares names. Every other byte (CP437 letters included) must be equal.
bool SameDosName(std::string_view first, std::string_view second);

/// True when `name` begins with a drive letter and a colon ("C:", "d:").
bool HasDriveLetter(std::string_view name);

/// True when `part` holds a DOS wildcard, ? or *.
bool HasDosWildcard(std::string_view part);

/// True when `name` matches the DOS pattern `pattern`: ? stands for exactly
/// one byte, * for any run of bytes (the empty one too), and letters match
/// without regard to ASCII case. The time is linear in the pattern's length,
/// however many stars it holds, plus at most the square of the name's length
/// (255 bytes at most on the hosts).
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

/// What a name part finds among the entries of a directory.
enum class DosEntryMatch {
  None,     // no entry is that name, in any case
  One,      // the entry spelt exactly so, else the only one equal in another case
  Several,  // several equal it in other cases and none is spelt as it: which is meant?
};

/// The entry of `entries` that the name part `part` stands for: the one spelt
/// exactly as `part` when there is one, else the only one that is the same
/// without regard to ASCII case. Sets `found` to that entry's own spelling
/// for One and leaves it alone otherwise.
DosEntryMatch FindDosEntry(const std::vector<std::string>& entries, std::string_view part,
                           std::string& found);

}  // namespace corvanto
