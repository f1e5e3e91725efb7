/*
 * Checks the conversion between text and single-precision numbers in both directions, from tables
 * of cases. TextToNumber reads as much of a number as the text starts with and gives 0 when there
 * is none, but a type mark that does not fit or a value too large stops the run with a message.
 * NumberToText rounds to seven significant digits and changes to exponent form when plain digits
 * do not suffice.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "doorline/NumberText.h"
#include "support/StopCapture.h"

namespace corvanto {
namespace {

// Blanks are passed over anywhere in a decimal number, so "1 0" is 10, but not after an ampersand,
// where "&H 1F" gives 0.
TEST(TextToNumber, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    const char* what;
    Text text;
    float expected;
  };
  // In the last case 254 blanks leave room for one more byte, so "12" is cut to "1". In octal,
  // "&O17" is 8 + 7 = 15, and "&O18" stops before the 8 and gives 1.
  const Case cases[] = {
      {"what follows is ignored", "5 /NOKILL", 5},
      {"a switch first", "/NOKILL 5", 0},
      {"two blanks, then -3", "  -3", -3},
      {"a blank inside", "1 0", 10},
      {"a closing parenthesis", "2.5)", 2.5f},
      {"an exponent", "1E2", 100},
      {"a colour value", "7)", 7},
      {"the empty text", "", 0},
      {"tab, CR and LF passed over", "\t\r\n 7", 7},
      {"blanks after the sign and around the point", "- 1 . 5", -1.5f},
      {"blanks inside the exponent", "1 E - 2", 0.01f},
      {"a plus sign", "+7", 7},
      {"two signs", "+-3", 0},
      {"a second point ends the number", "1.2.3", 1.2f},
      {"a lone point", ".", 0},
      {"a leading point", ".25", 0.25f},
      {"a small exponent letter", "1e2", 100},
      {"a D exponent", "1D2", 100},
      {"a small d exponent", "1d-1", 0.1f},
      {"an exponent letter without digits", "3E", 3},
      {"an exponent letter and a sign without digits", "3E+", 3},
      {"a point after the exponent ends it", "1E2.5", 100},
      {"! after a fraction", "2.5!", 2.5f},
      {"# after an exponent", "1E2#", 100},
      {"% after digits", "5%", 5},
      {"% after a blank", "5 %", 5},
      {"% at the bottom of its range", "-32768%", -32768},
      {"% at the top of its range", "32767%", 32767},
      {"& at the top of its range", "2147483647&", 2147483647.0f},
      {"& at the bottom of its range", "-2147483648&", -2147483648.0f},
      {"a mark with no digit before it", "-%", 0},
      {"hexadecimal", "&H1F", 31},
      {"hexadecimal after blanks", "  &H1F", 31},
      {"hexadecimal, nothing passed over inside", "&H 1F", 0},
      {"octal with O", "&O17", 15},
      {"octal with a digit", "&17", 15},
      {"octal ends at 8", "&O18", 1},
      {"a lone ampersand", "&X", 0},
      {"digits past the 18th keep their place", "1234567890123456789012", 1.23456789e21f},
      {"digits past the 18th after the point", "0.1234567890123456789999", 0.12345679f},
      {"leading zeros are not significant", "0000000000000000000000012.5", 12.5f},
      {"a tie between two singles goes to the even one", "16777217", 16777216},
      {"the largest single", "3.4028235E38", std::numeric_limits<float>::max()},
      {"the largest single, negative", "-3.4028235E38", -std::numeric_limits<float>::max()},
      {"the smallest single", "1.401298E-45", std::numeric_limits<float>::denorm_min()},
      {"too small for any double", "1E-400", 0},
      {"zero with a huge exponent", "0E99999", 0},
      {"only the first 255 bytes", Text(std::string(254, ' ') + "12"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison is exact, so the result must be the nearest single and not just close to it.
    // 16777217 lies midway between 16777216 and 16777218, the two neighbouring singles.
    EXPECT_EQ(c.expected, TextToNumber(c.text));
  }
}

// The mark is judged before the size: "1E39&" is a type mismatch, while "1E39" without a mark is
// an overflow.
TEST(TextToNumber, StopsTheRunOnAMarkOrSizeItCannotHold) {
  struct Case {
    const char* text;
    const char* message;
  };
  // "&H8000%" is 32768, one above the range of %, and is not wrapped to a negative number.
  // "&H100000000" needs 33 bits. "3.4028236E38" is one step in the last digit above the largest
  // accepted single.
  const Case cases[] = {
      {"2.5%", "Type mismatch"},    // % takes a whole number written in digits
      {"40000%", "Type mismatch"},  // ... that lies within -32768 to 32767
      {"32768%", "Type mismatch"},
      {"-32769%", "Type mismatch"},
      {"1E2%", "Type mismatch"},
      {"5E%", "Type mismatch"},
      {"2.5&", "Type mismatch"},
      {"2147483648&", "Type mismatch"},
      {"1E39&", "Type mismatch"},
      {"&H8000%", "Type mismatch"},
      {"1E400", "Overflow"},
      {"-1E400", "Overflow"},
      {"1.8E308", "Overflow"},
      {"1E39", "Overflow"},  // a double, but past what single precision holds
      {"3.4028236E38", "Overflow"},
      {"1.7976931348623157E308", "Overflow"},
      {"&H100000000", "Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.message, StopMessageOf([&] { (void)TextToNumber(c.text); }));
  }
}

// The first character is a blank or a minus sign, and negative zero counts as zero. A fraction has
// no 0 before its point.
TEST(NumberToText, WritesSevenDigitsWithASignPosition) {
  struct Case {
    float value;
    const char* expected;
  };
  // Plain form holds up to seven places: .0000001 just fits and .00000001 becomes 1E-08.
  // 0.00012345678 is small enough for neither rule of thumb on size alone: its seven significant
  // digits would need ten places, so it takes an exponent.
  const Case cases[] = {
      {5, " 5"},
      {37, " 37"},
      {0, " 0"},
      {-0.0f, " 0"},
      {-1, "-1"},
      {2.5f, " 2.5"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.001f, " .001"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {9999999, " 9999999"},
      {10000000, " 1E+07"},
      {1.0f / 3.0f, " .3333333"},
      {12345678, " 1.234568E+07"},
      {1E2f, " 100"},
      {12, " 12"},
      {32.5f, " 32.5"},
      {-2, "-2"},
      {12345665, " 1.234567E+07"},  // an exact tie rounds up
      {0.01f, " .01"},              // .009999999776...: the rounding carries
      {1E13f, " 1E+13"},            // 9999999827968: the rounding carries
      {0.00012345678f, " 1.234568E-04"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Text(c.expected), NumberToText(c.value));
  }
}

}  // namespace
}  // namespace corvanto
