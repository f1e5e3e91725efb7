#pragma once

#include "textio/Text.h"

namespace corvanto {

/// Reads the number at the start of `text` (what follows it is ignored):
/// blanks, tabs, CR and LF are passed over; an optional sign, digits with at
/// most one point (18 significant digits), an optional E or D exponent, a
/// type mark; &H and &O forms. No digit gives 0. Stops the run with
/// "Overflow" past the double range (or past what single precision holds)
/// and "Type mismatch" for a % or & that does not fit the number.
float TextToNumber(const Text& text);

/// Writes a single-precision value as decimal text with a sign position
/// ("-" or a blank), seven significant digits, in point or exponent form:
/// " 5", "-1", " .5", " 1E-08", " 1.234568E+07".
Text NumberToText(float value);

}  // namespace corvanto
