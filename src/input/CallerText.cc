/*
 * Blanks the control bytes of a caller's line and wraps long lines into rows.
 */
#include "input/CallerText.h"

#include <string>

namespace corvanto {

Text BlankControlBytes(const Text& line) {
  std::string bytes = line.bytes();
  for (char& byte : bytes) {
    // Without the cast, bytes from 80h up would be negative where char is signed, and be blanked
    // too.
    if (static_cast<unsigned char>(byte) < 0x20) byte = ' ';
  }
  return Text(std::move(bytes));
}

std::vector<std::string> WrapCallerLine(const std::string& line, std::size_t limit) {
  std::vector<std::string> rows;
  std::string rest = line;
  while (limit > 0 && rest.size() > limit) {
    const std::string head = rest.substr(0, limit);
    if (rest[limit] == ' ') {
      rows.push_back(head);
      rest.erase(0, limit + 1);
      continue;
    }
    const std::size_t blank = head.find_last_of(' ');
    if (blank == std::string::npos) {
      rows.push_back(head);
      rest.erase(0, limit);
      continue;
    }
    // With limit 5, "ab cdef" has its last blank at 2, giving the rows "ab" and "cdef"; only
    // blanks before the break give an empty row.
    const std::size_t kept = head.find_last_not_of(' ', blank);
    rows.push_back(kept == std::string::npos ? std::string() : head.substr(0, kept + 1));
    rest.erase(0, blank + 1);
  }
  rows.push_back(rest);
  return rows;
}

}  // namespace corvanto
