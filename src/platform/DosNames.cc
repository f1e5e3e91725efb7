#include "platform/DosNames.h"

namespace corvanto {
bool SameDosName(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (std::size_t index = 0; index < first.size(); ++index) {
    if (AsciiUpper(first[index]) != AsciiUpper(second[index])) return false;
  }
  return true;
}

bool HasDriveLetter(std::string_view name) {
  const char letter = AsciiUpper(name.empty() ? '\0' : name[0]);
  return name.size() >= 2 && name[1] == ':' && letter >= 'A' && letter <= 'Z';
}

bool HasDosWildcard(std::string_view part) {
  return part.find_first_of("?*") != std::string_view::npos;
}

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  // One pass with a single way back, to the last * seen: an earlier star
  // may keep what it took. Each step takes a byte of the name, passes a
  // star, or tries the last star one byte further on; those tries only move
  // forward through the name, so the work is the pattern's length plus at
  // most the square of the name's.
  std::size_t at = 0, from = 0;
  std::size_t star = std::string_view::npos, starAt = 0;
  while (at < name.size()) {
    if (from < pattern.size() && pattern[from] == '*') {
      star = from++;
      starAt = at;
    } else if (from < pattern.size() &&
               (pattern[from] == '?' || AsciiUpper(pattern[from]) == AsciiUpper(name[at]))) {
      ++from;
      ++at;
    } else if (star != std::string_view::npos) {
      from = star + 1;
      at = ++starAt;
    } else {
      return false;
    }
  }
  while (from < pattern.size() && pattern[from] == '*') ++from;
  return from == pattern.size();
}

DosEntryMatch FindDosEntry(const std::vector<std::string>& entries, std::string_view part,
                           std::string& found) {
  const std::string* match = nullptr;
  int matches = 0;
  for (const std::string& entry : entries) {
    if (entry == part) {
      found = entry;
      return DosEntryMatch::One;
    }
    if (SameDosName(entry, part)) {
      match = &entry;
      ++matches;
    }
  }
  if (matches > 1) return DosEntryMatch::Several;
  if (matches == 0) return DosEntryMatch::None;
  found = *match;
  return DosEntryMatch::One;
}

}  // namespace corvanto
