#pragma once

#include "textio/Text.h"

namespace corvanto {

/// Reads the number at the start of `text` (only its first 255 bytes; what
/// follows the number is ignored). Blanks, tabs, CR and LF are passed over
/// before and inside the number ("1 0" is 10); then an optional sign, digits
/// with at most one point (the first 18 significant digits make the value),
/// an optional E or D exponent in either case (a letter without digits is
/// exponent 0), and a type mark: "!" and "#" after any number, "%" after
/// digits alone within -32768..32767, "&" after digits alone within the
/// signed 32-bit range. "&H" (hexadecimal) and "&O" or "&" and a digit
/// (octal) read a non-negative whole number of at most 32 bits, nothing
/// passed over inside. No digit gives 0. The value is read in double
/// precision and kept in single precision: past either range (about 1.8E308,
/// then about 3.4E38) the run stops with "Overflow", as does a whole form
/// past FFFFFFFFh; a "%" or "&" that does not fit stops it with "Type
/// mismatch". A value too small for single precision becomes 0.
float TextToNumber(const Text& text);

/// Why a number cannot be read.
enum class NumberFault { None, Overflow, TypeMismatch };
/// Reads the number at the start of `text` as TextToNumber does, into
/// `number`; where TextToNumber stops the run, gives the reason instead
/// and leaves `number` as it was.
NumberFault ReadNumber(const Text& text, float& number);

/// Writes a single-precision value as decimal text with a sign position
/// ("-" or a blank, zero included): the exact value rounded to seven
/// significant digits (a following 5 rounds up), zeros at the end dropped,
/// in point or exponent form: " 5", "-1", " .5", " 1E-08", " 1.234568E+07".
/// Infinity and NaN, which the reader never gives, are written " INF",
/// "-INF" and " NAN".
Text NumberToText(float value);

}  // namespace corvanto
