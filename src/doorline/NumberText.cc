#include "doorline/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "textio/StopRun.h"

namespace corvanto {
namespace {

constexpr std::size_t kBytesLookedAt = 255;
constexpr std::size_t kSignificantDigits = 18;
// Far past any exponent a double can use, so capping the digits read there
// changes no result and keeps the sum in range.
constexpr long kExponentCap = 1'000'000;
constexpr std::uint64_t kLargestWholeForm = 0xFFFF'FFFFu;
constexpr int kFormattedDigits = 7;

bool IsPassedOver(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The bytes of the text that the reader looks at, one at a time.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view bytes) : bytes_(bytes) {}

  /// The next byte that counts, with blanks, tabs, CR and LF passed over;
  /// 00h at the end.
  char Next() {
    while (at_ < bytes_.size() && IsPassedOver(bytes_[at_])) ++at_;
    return NextRaw();
  }
  /// The very next byte, nothing passed over; 00h at the end.
  char NextRaw() const { return at_ < bytes_.size() ? bytes_[at_] : '\0'; }
  void Take() { ++at_; }
  /// Notes why the number cannot be read; the first reason holds.
  void Fail(NumberFault fault) {
    if (fault_ == NumberFault::None) fault_ = fault;
  }
  NumberFault fault() const { return fault_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  NumberFault fault_ = NumberFault::None;
};

// A "%" takes a whole number within 16 bits, a "&" one within 32 bits;
// "!" and "#" take any number. Any other byte is no mark at all.
void CheckTypeMark(NumberCursor& cursor, char mark, bool whole, double value) {
  if (mark == '%') {
    if (!whole || value < -32768.0 || value > 32767.0) cursor.Fail(NumberFault::TypeMismatch);
  } else if (mark == '&') {
    if (!whole || value < -2147483648.0 || value > 2147483647.0) {
      cursor.Fail(NumberFault::TypeMismatch);
    }
  }
}

// &H hexadecimal, &O or & and a digit octal: a non-negative whole number of
// at most 32 bits. The cursor stands on the byte after the "&".
double ReadWholeForm(NumberCursor& cursor) {
  int radix = 8;
  const char kind = cursor.NextRaw();
  if (kind == 'H' || kind == 'h') {
    radix = 16;
    cursor.Take();
  } else if (kind == 'O' || kind == 'o') {
    cursor.Take();
  }
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (;;) {
    const char byte = cursor.NextRaw();
    int digit = radix;
    if (IsDigit(byte)) {
      digit = byte - '0';
    } else if (byte >= 'A' && byte <= 'F') {
      digit = byte - 'A' + 10;
    } else if (byte >= 'a' && byte <= 'f') {
      digit = byte - 'a' + 10;
    }
    if (digit >= radix) break;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kLargestWholeForm) {
      cursor.Fail(NumberFault::Overflow);
      return 0.0;
    }
    anyDigit = true;
    cursor.Take();
  }
  const auto number = static_cast<double>(value);
  if (anyDigit) CheckTypeMark(cursor, cursor.NextRaw(), true, number);
  return number;
}

// Sign, digits with one point, exponent and type mark, in double precision.
// The significant digits and the power of ten are gathered first and handed
// to strtod whole, so the value is the correctly rounded one.
double ReadDecimal(NumberCursor& cursor) {
  bool negative = false;
  char byte = cursor.Next();
  if (byte == '+' || byte == '-') {
    negative = byte == '-';
    cursor.Take();
  }
  std::string digits;  // significant digits, at most 18
  long exponent = 0;   // the power of ten of the last digit kept
  bool anyDigit = false;
  bool point = false;
  for (;;) {
    byte = cursor.Next();
    if (IsDigit(byte)) {
      anyDigit = true;
      if (digits.empty() && byte == '0') {
        if (point) --exponent;  // a leading zero only places the others
      } else if (digits.size() < kSignificantDigits) {
        digits += byte;
        if (point) --exponent;
      } else if (!point) {
        ++exponent;  // a digit past the 18th still counts for the size
      }
      cursor.Take();
    } else if (byte == '.' && !point) {
      point = true;
      cursor.Take();
    } else {
      break;
    }
  }
  bool exponentGiven = false;
  if (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') {
    exponentGiven = true;
    cursor.Take();
    bool negativeExponent = false;
    byte = cursor.Next();
    if (byte == '+' || byte == '-') {
      negativeExponent = byte == '-';
      cursor.Take();
    }
    long written = 0;  // no digit: exponent 0
    while (IsDigit(byte = cursor.Next())) {
      if (written < kExponentCap) written = written * 10 + (byte - '0');
      cursor.Take();
    }
    exponent += negativeExponent ? -written : written;
  }
  if (!anyDigit) return 0.0;

  double value = 0.0;
  if (!digits.empty()) {
    const std::string written = digits + "e" + std::to_string(exponent);
    value = std::strtod(written.c_str(), nullptr);              // underflow gives 0 or a tiny value
    if (std::isinf(value)) cursor.Fail(NumberFault::Overflow);  // it holds over a type mark's
  }
  if (negative && value != 0.0) value = -value;
  CheckTypeMark(cursor, cursor.Next(), !point && !exponentGiven, value);
  return value;
}

// The exact decimal digits of a finite, non-zero magnitude: the value is
// `digits` times ten to the power `exponent`. Every binary32 value has a
// finite decimal expansion, at most about 110 digits long.
void ExactDigits(float magnitude, std::string& digits, int& exponent) {
  int binaryExponent = 0;
  const double fraction = std::frexp(static_cast<double>(magnitude), &binaryExponent);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  int power = binaryExponent - 24;  // magnitude = mantissa * 2^power
  while (power < 0 && mantissa % 2 == 0) {
    mantissa /= 2;
    ++power;
  }
  std::vector<int> decimal;  // least significant digit first
  for (; mantissa != 0; mantissa /= 10) decimal.push_back(static_cast<int>(mantissa % 10));
  // 2^-k is 5^k / 10^k, so a negative power multiplies by 5 instead.
  const int factor = power < 0 ? 5 : 2;
  exponent = power < 0 ? power : 0;
  for (int step = std::abs(power); step > 0; --step) {
    int carry = 0;
    for (int& digit : decimal) {
      const int product = digit * factor + carry;
      digit = product % 10;
      carry = product / 10;
    }
    if (carry != 0) decimal.push_back(carry);
  }
  digits.assign(decimal.rbegin(), decimal.rend());
  for (char& digit : digits) digit = static_cast<char>('0' + digit);
}

// Keeps seven significant digits, a following digit of 5 or more rounding
// up (an exact tie too), and drops the zeros at the end.
void RoundToSeven(std::string& digits, int& exponent) {
  if (digits.size() > kFormattedDigits) {
    const bool up = digits[kFormattedDigits] >= '5';
    exponent += static_cast<int>(digits.size() - kFormattedDigits);
    digits.resize(kFormattedDigits);
    if (up) {
      std::size_t at = digits.size();
      while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
      if (at == 0) {
        digits.insert(digits.begin(), '1');  // 9999999 and up: 10000000
      } else {
        ++digits[at - 1];
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
}

}  // namespace

float TextToNumber(const Text& text) {
  float value = 0;
  switch (ReadNumber(text, value)) {
    case NumberFault::None:
      break;
    case NumberFault::Overflow:
      StopRun("Overflow", StopPlace::ReadNumber);
    case NumberFault::TypeMismatch:
      StopRun("Type mismatch", StopPlace::NumberType);
  }
  return value;
}

NumberFault ReadNumber(const Text& text, float& number) {
  NumberCursor cursor(text.view().substr(0, kBytesLookedAt));
  double value = 0.0;
  if (cursor.Next() == '&') {
    cursor.Take();
    const char kind = cursor.NextRaw();
    if (kind == 'H' || kind == 'h' || kind == 'O' || kind == 'o' || IsDigit(kind)) {
      value = ReadWholeForm(cursor);
    }
  } else {
    value = ReadDecimal(cursor);
  }
  if (cursor.fault() != NumberFault::None) return cursor.fault();
  const auto single = static_cast<float>(value);
  if (std::isinf(single)) return NumberFault::Overflow;
  number = single;
  return NumberFault::None;
}

Text NumberToText(float value) {
  const std::string sign = value < 0 ? "-" : " ";
  if (std::isnan(value)) return Text(" NAN");
  if (std::isinf(value)) return Text(sign + "INF");
  if (value == 0) return Text(" 0");

  std::string digits;
  int exponent = 0;
  ExactDigits(std::fabs(value), digits, exponent);
  RoundToSeven(digits, exponent);
  const int count = static_cast<int>(digits.size());
  const int placed = exponent + count;  // digits before the point

  std::string written = sign;
  if (std::abs(exponent) > kFormattedDigits || placed > kFormattedDigits) {
    written += digits[0];
    if (count > 1) written += "." + digits.substr(1);
    const int shown = placed - 1;
    written += shown < 0 ? "E-" : "E+";
    const std::string power = std::to_string(std::abs(shown));
    written += (power.size() < 2 ? "0" : "") + power;
  } else if (placed <= 0) {
    written += "." + std::string(static_cast<std::size_t>(-placed), '0') + digits;
  } else if (placed >= count) {
    written += digits + std::string(static_cast<std::size_t>(placed - count), '0');
  } else {
    written += digits.substr(0, static_cast<std::size_t>(placed)) + "." +
               digits.substr(static_cast<std::size_t>(placed));
  }
  return Text(written);
}

}  // namespace corvanto
