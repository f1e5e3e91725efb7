#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace corvanto {

/// A text of 0 to 32767 bytes, one CP437 character a byte, any byte value
/// allowed. Making a longer one stops the run with "Illegal function call".
/// Two texts are equal only with the same length and the same bytes.
class Text {
 public:
  static constexpr std::size_t kMaxLength = 32767;

  Text() = default;
  Text(const char* bytes);  // NOLINT: literals stand for texts throughout
  Text(std::string_view bytes);
  Text(std::string bytes);
  Text(const char* bytes, std::size_t size);

  const std::string& bytes() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  char operator[](std::size_t index) const { return bytes_[index]; }

  /// Joining: stops the run with "Illegal function call" past 32767 bytes.
  Text& operator+=(const Text& more);
  friend Text operator+(Text first, const Text& second) { return first += second; }
  friend bool operator==(const Text&, const Text&) = default;

 private:
  std::string bytes_;
};

/// The first `count` bytes; all of them when `count` reaches past the end.
/// A negative count stops the run with "Illegal function call".
Text LeftPart(const Text& text, int count);
/// `count` bytes from the 1-based `start`, cut at the end of the text; empty
/// when `start` lies past the end. start < 1 or count < 0: "Illegal function call".
Text MidPart(const Text& text, int start, int count);
/// The 1-based position of the first `pattern` in `text`, 0 when there is none.
/// An empty text gives 0; an empty pattern in a non-empty text gives 1.
int FindText(const Text& text, const Text& pattern);
/// `count` blanks; none for a count of 0 or less.
Text Spaces(int count);
/// `count` copies of `byte`; none for a count of 0 or less.
Text RepeatByte(int count, unsigned char byte);
/// The text of the one byte `code`; codes outside 0 to 255: "Illegal function call".
Text ByteText(int code);
/// Maps a to z onto A to Z; every other byte is kept, CP437 letters too.
Text UpperCase(const Text& text);
/// Maps A to Z onto a to z; every other byte is kept.
Text LowerCase(const Text& text);
/// Removes the blanks (20h, nothing else) at the start.
Text TrimLeft(const Text& text);
/// Removes the blanks (20h, nothing else) at the end.
Text TrimRight(const Text& text);
/// Today's local date as ten bytes MM-DD-YYYY, as the clock seam reports it.
Text DateText();
/// `date` as DateText writes a date.
Text DateTextOf(const CalendarDate& date);

}  // namespace corvanto
