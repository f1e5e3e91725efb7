/*
 * Cuts a settings file's bytes into name and value pairs, each carrying the place it came from for
 * later messages. Each line loses its comment first, then its outer blanks, and is split last. The
 * first bad line ends the reading, and the pairs gathered before it are dropped, so a caller never
 * gets half a file.
 */
#include "input/SettingLines.h"

#include <algorithm>

namespace corvanto {
namespace {

// What the settings file's editor may put before its first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `line` without its comment: from a "#" that starts it or follows a blank.
// A "#" inside a word stays, as a directory's name may hold one.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    // Double quotes give no cover: in `a "b #c"` the cut comes before the "#", leaving `a "b `.
    if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) {
      return line.substr(0, at);
    }
  }
  return line;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string KnownList(const std::vector<std::string>& known) {
  std::string list;
  for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

SettingLines ReadSettingLines(std::string_view bytes, const std::string& shown,
                              const std::vector<std::string>& known) {
  std::vector<SettingLine> lines;
  std::size_t number = 0;
  for (std::size_t at = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
       at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = Trimmed(WithoutComment(bytes.substr(at, end - at)));
    // Counted before empty lines are skipped, so the number matches what an editor shows.
    const std::string where = shown + " line " + std::to_string(++number);
    at = end + 1;
    if (line.empty()) continue;
    // Only the first "=" splits: `a = b=c` gives the name `a` and the value `b=c`.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return {std::nullopt, where + ": not a setting (name = value)"};
    }
    const std::string name(Trimmed(line.substr(0, equals)));
    const std::string value(Trimmed(line.substr(equals + 1)));
    // Names are matched byte for byte, so case counts.
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      return {std::nullopt,
              where + ": unknown setting " + name + " (known: " + KnownList(known) + ")"};
    }
    if (value.empty()) {
      return {std::nullopt, where + ": " + name + " has no value"};
    }
    // A name given twice is kept twice, in file order; choosing between them is left to the
    // caller.
    lines.push_back(SettingLine{name, value, where});
  }
  return {std::move(lines), {}};
}

}  // namespace corvanto
