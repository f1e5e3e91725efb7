/*
 * Builds, splits and edits byte strings of text lines for tests. SplitLines undoes CrLfLines as
 * long as no line holds a CR LF of its own.
 */
#include "support/TextLines.h"

#include <stdexcept>

namespace corvanto {

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    // Steps over the two bytes of the line end. Without one, end is the size and this step ends
    // the loop: in A CR LF B the starts are 0, 3 and then 6, past the 4 bytes.
    at = end + 2;
  }
  return lines;
}

std::string DropFile(const std::string& first, const std::string& last, int count,
                     const std::string& lineEnd) {
  const std::vector<std::string> lines = {"HARBOUR LIGHTS BBS",
                                          "SYS",
                                          "OP",
                                          "COM1",
                                          "19200 BAUD,N,8,1",
                                          "0",
                                          first,
                                          last,
                                          "LYON, FR",
                                          "1",
                                          "30",
                                          "45",
                                          "-1"};
  // A count of 0 passes and gives an empty string; the default of 12 leaves out the closing -1.
  if (count < 0 || count > static_cast<int>(lines.size())) {
    throw std::invalid_argument("a drop file has at most 13 lines");
  }
  std::string bytes;
  for (int index = 0; index < count; ++index) {
    bytes += lines[static_cast<std::size_t>(index)] + lineEnd;
  }
  return bytes;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that holds `from` is not replaced
  // again: with a to aa, aba becomes aabaa.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace corvanto
