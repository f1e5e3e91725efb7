#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvanto {

/// The two character sets a caller's terminal may speak. Everything of the
/// program stays CP437 inside; only the bytes at the caller's line differ.
enum class Charset { Cp437, Utf8 };

/// How the caller's line carries characters each way: what the screen shows
/// the bytes sent to it as, and what the typed keys arrive in. The two differ
/// under a host that turns the program's CP437 into the caller's UTF-8 but
/// passes the keys on as typed.
struct CallerCharset {
  Charset screen = Charset::Cp437;
  Charset keys = Charset::Cp437;
};

/// What the sysop asked for one side of the line: a set, or Auto, which the
/// cursor-position probe decides (CP437 when no report comes).
enum class CharsetChoice { Auto, Cp437, Utf8 };

/// Reads an option's value: auto, cp437, utf8, and the names a host hands
/// for its caller's terminal (utf-8; us-ascii and cbm-ascii, which are sent
/// CP437 as before), in any case; nothing for any other word.
std::optional<CharsetChoice> CharsetChoiceOf(std::string_view value);

/// `cp437` as the caller's screen takes it: unchanged for CP437; for UTF-8
/// each byte from 80h up becomes its character, and every byte below (text,
/// CR LF, BS, escape sequences) goes as it is.
std::string ForCallerScreen(std::string_view cp437, Charset screen);

/// Turns the bytes a caller types into CP437 keys, one byte at a time. CP437
/// keys pass unchanged. UTF-8 keys (read by ReadUtf8): a whole character
/// gives its CP437 byte, or "?" where CP437 has no form for it; a letter
/// followed by a combining mark gives the one CP437 character of the two
/// where CP437 has it ("e" U+0301 gives 82h); the bytes of a character still
/// coming give nothing yet; a byte that belongs to no well-formed sequence (a
/// cut or stray one, as a terminal sending CP437 makes) is kept as the CP437
/// character it is.
class CallerKeys {
 public:
  explicit CallerKeys(Charset keys = Charset::Cp437) : keys_(keys) {}
  /// The keys that `byte` completes, in order (none, one, or the bytes of a
  /// broken sequence followed by what `byte` gives). A letter that a mark may
  /// still join is held back until the next byte, or Flush.
  std::string Take(char byte);
  /// Whether a letter is held back for a mark that may follow.
  bool holding() const { return held_ != '\0'; }
  /// The letter held back, as no mark came for it; "" when none is.
  std::string Flush();

 private:
  std::string Decoded(char32_t code);
  Charset keys_;
  std::string pending_;  // the bytes of an unfinished UTF-8 character
  char held_ = '\0';     // a letter that a combining mark may still join
};

/// What goes to the caller to learn the screen's character set: back to the
/// first column, a two-byte UTF-8 character, and a request for the cursor's
/// place. A UTF-8 screen shows it as one character, a CP437 one as two.
std::string CharsetProbe();
/// Wipes the probe's characters off the line again.
std::string CharsetProbeErase();

/// Looks for the terminal's cursor-position report (ESC [ row ; column R) in
/// `bytes` as they came in. When found, `column` is its column and the
/// report is cut out of `bytes`, leaving the keys typed around it.
bool TakeCursorReport(std::string& bytes, int& column);

/// The screen's set for the column a report gave after the probe: UTF-8
/// when the cursor moved by one character; CP437 otherwise.
Charset ScreenCharsetForColumn(int column);

}  // namespace corvanto
