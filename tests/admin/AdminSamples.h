#pragma once

// Bulletin pieces drawn from the layout the door writes, for the admin
// tool's tests; built here from the layout itself, not by the door's writer.

#include <string>
#include <vector>

namespace corvanto {

inline std::string Repeat(int count, char byte) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), byte) : std::string();
}

inline const std::string kAsciiHeader =
    "\x0C"
    "Corvanto by Marbelthorn" +
    Repeat(23, ' ') + "Press [S] to Stop or [P] to Pause";
inline const std::string kAsciiClosing = "Press [Enter] to Continue: \x01";
inline const std::string kEnterPause = "<\xD9\x01\x08 \x08\x08 \x08";

/// The lines of one article of the ASCII bulletin, its article end (an empty
/// line) last. An empty `poster` leaves the posted-by rows out (/NOPOST).
inline std::vector<std::string> AsciiArticle(const std::string& subject,
                                             const std::vector<std::string>& body,
                                             const std::string& poster,
                                             const std::string& pause = "") {
  const int s = static_cast<int>(subject.size());
  std::vector<std::string> lines;
  lines.push_back(Repeat(15, ' ') + "\xDA\xC4\xC4" + Repeat(s, '\xC4') + "\xC4\xC4\xBF");
  lines.push_back(Repeat(5, ' ') + "\xDA" + Repeat(9, '\xC4') + "\xB4  " + subject + "  \xC3" +
                  Repeat(52 - s, '\xC4') + "\xBF");
  lines.push_back(Repeat(5, ' ') + "\xB3" + Repeat(9, ' ') + "\xC0\xC4\xC4" + Repeat(s, '\xC4') +
                  "\xC4\xC4\xD9" + Repeat(52 - s, ' ') + "\xB3");
  for (const std::string& line : body) {
    lines.push_back(Repeat(5, ' ') + "\xB3 " + line +
                    Repeat(66 - static_cast<int>(line.size()), ' ') + "\xB3");
  }
  if (!poster.empty()) {
    const std::string posted = "Posted by " + poster + " on 01-02-1993";
    lines.push_back(Repeat(5, ' ') + "\xB3" + Repeat(67, ' ') + "\xB3");
    lines.push_back(Repeat(5, ' ') + "\xB3 " + posted +
                    Repeat(66 - static_cast<int>(posted.size()), ' ') + "\xB3");
  }
  lines.push_back(Repeat(5, ' ') + "\xC0" + Repeat(67, '\xC4') + "\xD9" + pause);
  lines.push_back("");
  return lines;
}

/// The lines joined, each with CR LF.
inline std::string Joined(const std::vector<std::vector<std::string>>& parts) {
  std::string bytes;
  for (const std::vector<std::string>& lines : parts) {
    for (const std::string& line : lines) bytes += line + "\r\n";
  }
  return bytes;
}

}  // namespace corvanto
