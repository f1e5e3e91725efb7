/*
 * Builds, joins, cuts and searches byte texts while holding them to Text::kMaxLength. New bytes
 * enter through the constructors, which all pass Checked, and joining tests the sum itself, so the
 * other functions need no length test of their own. A bad argument or an overlong result ends the
 * run through StopOnLimit.
 */
#include "textio/Text.h"

#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/DosNames.h"
#include "textio/StopRun.h"

namespace corvanto {
namespace {

// StopRun takes a Text, so this literal passes Checked too; its 21 bytes are within the limit, so
// the stop cannot call itself again.
[[noreturn]] void StopOnLimit() { StopRun("Illegal function call", StopPlace::TextLimit); }

std::string Checked(std::string bytes) {
  if (bytes.size() > Text::kMaxLength) StopOnLimit();
  return bytes;
}

}  // namespace

// Ends at the first 00h; a text that holds such bytes needs one of the other constructors.
Text::Text(const char* bytes) : bytes_(Checked(bytes)) {}
Text::Text(std::string_view bytes) : bytes_(Checked(std::string(bytes))) {}
Text::Text(std::string bytes) : bytes_(Checked(std::move(bytes))) {}
Text::Text(const char* bytes, std::size_t size) : bytes_(Checked(std::string(bytes, size))) {}

Text& Text::operator+=(const Text& more) {
  // Tested before joining, so the text is unchanged if a test's interceptor throws.
  if (bytes_.size() + more.bytes_.size() > kMaxLength) StopOnLimit();
  bytes_ += more.bytes_;
  return *this;
}

Text LeftPart(const Text& text, int count) {
  if (count < 0) StopOnLimit();
  return Text(text.view().substr(0, static_cast<std::size_t>(count)));
}

Text MidPart(const Text& text, int start, int count) {
  if (start < 1 || count < 0) StopOnLimit();
  const std::size_t from = static_cast<std::size_t>(start - 1);
  // substr throws for a start beyond the end, so this test comes first. In "HELLO", start 4 and
  // count 5 give "LO"; start 6 gives an empty text.
  if (from >= text.size()) return Text();
  return Text(text.view().substr(from, static_cast<std::size_t>(count)));
}

int FindText(const Text& text, const Text& pattern) {
  // Without this test an empty pattern would be found at 0 in an empty text and give 1.
  if (text.empty()) return 0;
  const std::size_t at = text.view().find(pattern.view());
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

Text Spaces(int count) { return RepeatByte(count, ' '); }

Text RepeatByte(int count, unsigned char byte) {
  if (count <= 0) return Text();
  return Text(std::string(static_cast<std::size_t>(count), static_cast<char>(byte)));
}

Text ByteText(int code) {
  if (code < 0 || code > 255) StopOnLimit();
  const char byte = static_cast<char>(code);
  // The size is passed along, so code 0 gives one 00h byte and not an empty text.
  return Text(&byte, 1);
}

Text UpperCase(const Text& text) {
  std::string bytes = text.bytes();
  for (char& byte : bytes) byte = AsciiUpper(byte);
  return Text(std::move(bytes));
}

Text LowerCase(const Text& text) {
  std::string bytes = text.bytes();
  for (char& byte : bytes) byte = AsciiLower(byte);
  return Text(std::move(bytes));
}

Text TrimLeft(const Text& text) {
  const std::size_t first = text.view().find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : Text(text.view().substr(first));
}

Text TrimRight(const Text& text) {
  const std::size_t last = text.view().find_last_not_of(' ');
  return last == std::string_view::npos ? Text() : Text(text.view().substr(0, last + 1));
}

Text DateText() { return DateTextOf(LocalDate()); }

Text DateTextOf(const CalendarDate& date) {
  char bytes[16];
  // The remainders bound the width of each field, so any date fits the buffer; month 3 and day 7
  // are written "03-07".
  std::snprintf(bytes, sizeof bytes, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  return Text(bytes);
}

}  // namespace corvanto
