#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// One `name = value` line of a settings file.
struct SettingLine {
  std::string name;
  std::string value;
  std::string where;  // "/etc/corvanto.conf line 3"
};

/// The setting lines of the file `shown` (its name for messages), whose
/// bytes are `bytes`: `name = value` with blanks around either dropped, CR
/// LF or LF ends, a UTF-8 byte-order mark at its start skipped; a `#` at the
/// start of a line or after a blank or tab begins a comment to the line's
/// end (one inside a word, "/srv/bbs#2/", is part of it); lines left empty
/// are skipped. A line without "=", a name not among `known` or an empty
/// value gives no lines, with a problem saying which line and what is wrong.
struct SettingLines {
  std::optional<std::vector<SettingLine>> lines;  // nothing: `problem`
  std::string problem;
};
SettingLines ReadSettingLines(std::string_view bytes, const std::string& shown,
                              const std::vector<std::string>& known);

}  // namespace corvanto
