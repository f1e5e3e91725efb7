#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// Each line followed by 0Dh 0Ah.
std::string CrLfLines(const std::vector<std::string>& lines);

/// The lines of `bytes` split at each 0Dh 0Ah, without their ends. Bytes
/// after the last 0Dh 0Ah make a last line of their own, so a line end that
/// is missing shows in a comparison.
std::vector<std::string> SplitLines(const std::string& bytes);

/// A door drop file as the hosts write it: `count` lines (at most 13), each
/// ended by `lineEnd`, with the caller's `first` and `last` name on lines 7
/// and 8 and the board's name, the sysop, the port and so on around them.
std::string DropFile(const std::string& first, const std::string& last, int count = 12,
                     const std::string& lineEnd = "\r\n");

/// `text` with every `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace corvanto
