// The number reader and the number formatter: any text reads without a
// crash, plain decimal texts read as the correctly rounded value, and every
// single-precision value is written as its seven rounded digits, in the form
// that the formatter promises, and reads back to a value at least as near to
// the written decimal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "doorline/NumberText.h"

namespace corvanto {
namespace {

// The exact decimal digits of a finite non-zero magnitude, from the C
// library's exact printing: the value is `digits` times ten to `exponent`,
// no zero at the end of `digits`.
void ExactDecimal(float magnitude, std::string& digits, int& exponent) {
  constexpr int kPlaces = 120;  // a binary32 value has at most 112 significant digits
  char printed[160];
  std::snprintf(printed, sizeof printed, "%.*e", kPlaces, static_cast<double>(magnitude));
  const char* mark = std::strchr(printed, 'e');
  digits.assign(printed, 1);
  digits.append(printed + 2, static_cast<std::size_t>(mark - (printed + 2)));
  exponent = std::atoi(mark + 1) - kPlaces;
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
}

// The digits that the formatter must write for a finite non-zero value:
// its exact decimal digits rounded to seven, a following 5 or more rounding
// up, zeros at the end dropped; the value is near `digits` times ten to
// `exponent`.
void RoundedDigits(float value, std::string& digits, int& exponent) {
  ExactDecimal(std::fabs(value), digits, exponent);
  if (digits.size() <= 7) return;
  const bool up = digits[7] >= '5';
  exponent += static_cast<int>(digits.size()) - 7;
  digits.resize(7);
  if (up) {
    // Add one in the last place, as whole numbers.
    digits = std::to_string(std::atol(digits.c_str()) + 1);
    if (digits.size() > 7) {
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
}

// A written number read back into its parts, by its grammar: a sign
// position, then digits with at most one point, or one digit, a point and
// digits, and an exponent of "E", a sign and at least two digits.
struct WrittenNumber {
  bool negative = false;
  bool exponentForm = false;
  std::string whole, fraction;  // the digits before and after the point
  std::string digits;           // the significant ones: no zero at either end
  int exponent = 0;             // the power of ten of the last of them
};

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ReadWritten(const std::string& text, WrittenNumber& number) {
  if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) return false;
  number.negative = text[0] == '-';
  std::string mantissa = text.substr(1);
  int power = 0;
  const std::size_t mark = mantissa.find('E');
  if (mark != std::string::npos) {
    const std::string shown = mantissa.substr(mark + 1);
    if (shown.size() < 3 || (shown[0] != '+' && shown[0] != '-') || !IsDigits(shown.substr(1))) {
      return false;
    }
    number.exponentForm = true;
    power = std::atoi(shown.c_str() + 1) * (shown[0] == '-' ? -1 : 1);
    mantissa.resize(mark);
  }
  const std::size_t point = mantissa.find('.');
  number.whole = mantissa.substr(0, point);
  if (point != std::string::npos) {
    number.fraction = mantissa.substr(point + 1);
    if (!IsDigits(number.fraction)) return false;
  }
  if (!number.whole.empty() && !IsDigits(number.whole)) return false;
  if (number.whole.empty() && number.fraction.empty()) return false;
  if (number.exponentForm && number.whole.size() != 1) return false;
  number.digits = number.whole + number.fraction;
  number.exponent = power - static_cast<int>(number.fraction.size());
  const std::size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) return false;
  number.digits.erase(0, first);
  while (number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  return true;
}

// The text of a finite non-zero value says the value's seven rounded digits
// and is laid out as the formatter promises: no 0 before the point, no 0 at
// the end of a fraction, and the point form exactly where it needs at most
// seven places on either side of the point.
void CheckLayout(float value, const std::string& text) {
  WrittenNumber written;
  FUZZ_CHECK(ReadWritten(text, written), "\"" + text + "\" is not a written number", "");
  FUZZ_CHECK(written.negative == (value < 0), "\"" + text + "\" has the wrong sign", "");
  std::string digits;
  int exponent = 0;
  RoundedDigits(value, digits, exponent);
  FUZZ_CHECK(written.digits == digits && written.exponent == exponent,
             "\"" + text + "\" does not say the digits " + digits + " times ten to " +
                 std::to_string(exponent),
             "");
  FUZZ_CHECK(written.whole.empty() || written.whole[0] != '0',
             "\"" + text + "\" has a 0 before the point", "");
  FUZZ_CHECK(written.fraction.empty() || written.fraction.back() != '0',
             "\"" + text + "\" has a 0 at the end of its fraction", "");
  FUZZ_CHECK(text.find('.') == std::string::npos || !written.fraction.empty(),
             "\"" + text + "\" has a point and nothing after it", "");
  const int count = static_cast<int>(digits.size());
  const bool fitsPointForm = exponent + count <= 7 && -exponent <= 7;
  FUZZ_CHECK(written.exponentForm == !fitsPointForm,
             "\"" + text + "\" is in the wrong form for " + std::to_string(count) +
                 " digits times ten to " + std::to_string(exponent),
             "");
  if (written.exponentForm) {
    const std::size_t mark = text.find('E');
    FUZZ_CHECK(text.size() - mark - 2 == 2 || text[mark + 2] != '0',
               "\"" + text + "\" pads its exponent past two digits", "");
  }
}

int ExactDigitCount(float value) {
  std::string digits;
  int exponent = 0;
  ExactDecimal(std::fabs(value), digits, exponent);
  return static_cast<int>(digits.size());
}

void CheckFormatted(float value) {
  const std::string text = NumberToText(value).bytes();
  if (std::isnan(value)) {
    FUZZ_CHECK(text == " NAN", "NaN is written " + text, "");
    return;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value < 0 ? "-INF" : " INF"), "infinity is written " + text, "");
    return;
  }
  if (value == 0) {
    FUZZ_CHECK(text == " 0", "zero is written " + text, "");
  } else {
    CheckLayout(value, text);
  }

  float back = 0;
  std::string stop;
  FUZZ_CHECK(!Stopped([&] { back = TextToNumber(text); }, stop),
             "the written text \"" + text + "\" stops the reader: " + stop, "");
  // Seven digits hold every value of up to seven significant digits exactly.
  if (ExactDigitCount(value) <= 7 || value == 0) {
    FUZZ_CHECK(back == value, "\"" + text + "\" does not read back to its value", "");
  }
  // Any other value comes back as the value nearest to the written decimal,
  // which is at least as near to it as the value first written. (It need
  // not be written the same way: just below a power of ten the decimal steps
  // are finer than the values, so 1.0000000616E+28, written 1E+28, comes
  // back as 9.9999994E+27, written 9.999999E+27.)
  const long double decimal = std::strtold(text.c_str(), nullptr);
  FUZZ_CHECK(std::fabs(static_cast<long double>(back) - decimal) <=
                 std::fabs(static_cast<long double>(value) - decimal),
             "\"" + text + "\" reads back to a value further from it than the one written", "");
  FUZZ_CHECK(std::signbit(back) == std::signbit(value) || value == 0,
             "\"" + text + "\" reads back with the other sign", "");
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// A plain decimal: sign, digits with one point, an exponent, a type mark,
// nothing passed over and few enough digits that none is dropped. Gives
// what the reader must make of it: the value, or the stop.
bool ModelPlainDecimal(const std::string& text, float& value, std::string& stop) {
  if (text.size() > 200) return false;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  int digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      ++digits;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 17) return false;
  std::string written = text.substr(0, at);
  bool exponent = false;
  if (at < text.size() && text[at] != '\0' && std::strchr("EeDd", text[at])) {
    exponent = true;
    written += 'e';
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) written += text[at++];
    int exponentDigits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++exponentDigits) written += text[at];
    if (exponentDigits > 6) return false;
    if (exponentDigits == 0) written += '0';
  }
  char mark = '\0';
  if (at < text.size() && text[at] != '\0' && std::strchr("%&!#", text[at])) mark = text[at++];
  if (at != text.size()) return false;

  const double number = std::strtod(written.c_str(), nullptr);
  stop.clear();
  if (std::isinf(number)) {
    stop = "Overflow";
    return true;
  }
  const bool whole = !point && !exponent;
  if ((mark == '%' && (!whole || number < -32768.0 || number > 32767.0)) ||
      (mark == '&' && (!whole || number < -2147483648.0 || number > 2147483647.0))) {
    stop = "Type mismatch";
    return true;
  }
  value = static_cast<float>(number);
  if (std::isinf(value)) stop = "Overflow";
  return true;
}

void CheckRead(const std::string& text) {
  float value = 0;
  std::string stop;
  const bool stopped = Stopped([&] { value = TextToNumber(text); }, stop);
  if (stopped) {
    FUZZ_CHECK(stop == "Overflow" || stop == "Type mismatch", "the reader stopped with " + stop,
               text);
  } else {
    FUZZ_CHECK(std::isfinite(value), "the reader gave a value that is not finite", text);
  }
  float model = 0;
  std::string modelStop;
  if (ModelPlainDecimal(text, model, modelStop)) {
    FUZZ_CHECK(stop == modelStop,
               "the reader stopped with \"" + stop + "\", the model with \"" + modelStop + "\"",
               text);
    if (!stopped) {
      FUZZ_CHECK(value == model,  // -0 reads as 0, which is the same number
                 "read " + NumberToText(value).bytes() + ", the model reads " +
                     NumberToText(model).bytes(),
                 text);
    }
  }
  if (!stopped) CheckFormatted(value);
}

}  // namespace
}  // namespace corvanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same bytes as a text to read and, when there are four, as the bits
  // of a value to write.
  const std::string text(reinterpret_cast<const char*>(data), size < 32767 ? size : 32767);
  corvanto::CheckRead(text);
  if (size >= 4) {
    float value = 0;
    std::memcpy(&value, data, sizeof value);
    corvanto::CheckFormatted(value);
  }
  return 0;
}
