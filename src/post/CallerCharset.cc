/*
 * Translates between CP437 and the character set of a caller's terminal, and finds out which set
 * that is. Output conversion keeps no state, while CallerKeys carries unfinished UTF-8 bytes and
 * one held letter from call to call. For detection, the probe is sent, TakeCursorReport picks the
 * terminal's answer out of the input, and ScreenCharsetForColumn turns its column into a charset.
 */
#include "post/CallerCharset.h"

#include "platform/DosNames.h"
#include "textio/Cp437.h"
#include "textio/Utf8.h"

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';
// The probe's character: é, whose bytes C3h A9h are no C1 control on a
// terminal that reads 8-bit controls, and which every font has.
const char kProbeCharacter[] = "\xC3\xA9";

}  // namespace

std::optional<CharsetChoice> CharsetChoiceOf(std::string_view value) {
  std::string word;
  for (const char byte : value) word += AsciiLower(byte);
  if (word == "auto") return CharsetChoice::Auto;
  if (word == "utf8" || word == "utf-8") return CharsetChoice::Utf8;
  if (word == "cp437" || word == "us-ascii" || word == "cbm-ascii") return CharsetChoice::Cp437;
  return std::nullopt;
}

std::string ForCallerScreen(std::string_view cp437, Charset screen) {
  if (screen == Charset::Cp437) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (const char byte : cp437) {
    const unsigned char code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      out += byte;
    } else {
      AppendUtf8(out, kCp437HighHalf[code - 0x80]);
    }
  }
  return out;
}

// One byte may give no keys or several: an unfinished sequence waits in pending_, and a letter
// that can take a mark waits in held_ until the next character or Flush.
std::string CallerKeys::Take(char byte) {
  if (keys_ == Charset::Cp437) return std::string(1, byte);
  pending_ += byte;
  std::string keys;
  while (!pending_.empty()) {
    const Utf8Read read = ReadUtf8(pending_);
    if (read.start == Utf8Start::Unfinished) break;
    if (read.start == Utf8Start::Broken) {
      // A cut or stray sequence: its bytes stand as they came, and what
      // follows them begins afresh.
      keys += Flush() + pending_.substr(0, read.length);
    } else {
      keys += Decoded(read.code);
    }
    pending_.erase(0, read.length);
  }
  return keys;
}

std::string CallerKeys::Flush() {
  std::string keys;
  if (held_ != '\0') keys += held_;
  held_ = '\0';
  return keys;
}

// The keys that the whole character `code` gives, the letter held back
// before it included.
std::string CallerKeys::Decoded(char32_t code) {
  const std::optional<unsigned char> stored = Cp437ByteOf(code);
  // Only a character without a CP437 byte of its own is tried as a mark on the held letter. If the
  // two do not compose, the letter goes out first, then '?'.
  if (!stored && holding()) {
    if (const std::optional<unsigned char> composed = Cp437Composed(held_, code)) {
      held_ = '\0';
      return std::string(1, static_cast<char>(*composed));
    }
  }
  std::string keys = Flush();
  if (stored && Cp437TakesMark(static_cast<char>(*stored))) {
    held_ = static_cast<char>(*stored);
  } else {
    keys += stored ? static_cast<char>(*stored) : '?';
  }
  return keys;
}

std::string CharsetProbe() { return std::string("\r") + kProbeCharacter + kEscape + "[6n"; }

std::string CharsetProbeErase() { return std::string("\r") + kEscape + "[K"; }

bool TakeCursorReport(std::string& bytes, int& column) {
  for (std::size_t start = bytes.find(kEscape); start != std::string::npos;
       start = bytes.find(kEscape, start + 1)) {
    std::size_t at = start + 1;
    if (at >= bytes.size() || bytes[at] != '[') continue;
    int numbers[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (++at; at < bytes.size(); ++at) {
      const char byte = bytes[at];
      // The bound keeps a number at five digits, 99999 at most, so it cannot overflow; a sixth
      // digit ends the match.
      if (byte >= '0' && byte <= '9' && numbers[index] < 10000) {
        numbers[index] = numbers[index] * 10 + (byte - '0');
        digits = true;
      } else if (byte == ';' && index == 0 && digits) {
        index = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (at < bytes.size() && bytes[at] == 'R' && index == 1 && digits) {
      column = numbers[1];
      // Only the report goes, so keys typed around it stay: "a", ESC "[1;2R", "b" gives column 2
      // and leaves "ab".
      bytes.erase(start, at + 1 - start);
      return true;
    }
  }
  return false;
}

// From column 1, a UTF-8 terminal draws the probe's two bytes as one character and stands at 2; a
// CP437 one draws two and stands at 3.
Charset ScreenCharsetForColumn(int column) { return column == 2 ? Charset::Utf8 : Charset::Cp437; }

}  // namespace corvanto
