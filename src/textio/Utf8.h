#pragma once

// The one reader of UTF-8 for every program: the caller's typed keys, the
// sysop's edited text and the web page's title all take their characters
// from here, so no two of them read the same bytes differently.

#include <cstddef>
#include <string_view>

namespace corvanto {

/// What the bytes at the start of a text hold.
enum class Utf8Start {
  Character,   // a well-formed character of `length` bytes
  Unfinished,  // all the bytes given begin a well-formed character that needs more
  Broken,      // no character: `length` bytes (one at least) belong to none
};

/// A character read from the start of a text, or why none was.
struct Utf8Read {
  Utf8Start start = Utf8Start::Broken;
  char32_t code = 0;       // the character, for Utf8Start::Character
  std::size_t length = 0;  // the bytes it takes
};

/// Reads the character at the start of `bytes` by Unicode's rules of
/// well-formed UTF-8: an overlong form (C0h, C1h, E0h 80h-9Fh, F0h 80h-8Fh),
/// a surrogate (ED A0h-BFh: U+D800 to U+DFFF), a value past U+10FFFF (F4h
/// 90h and up, F5h to FFh), a lone continuation byte and a lead whose
/// continuation is cut short are Broken. A Broken start takes the bytes
/// that began a character until the one that could not continue it (that
/// byte not included), so the next read begins there. Empty `bytes` are
/// Unfinished.
Utf8Read ReadUtf8(std::string_view bytes);

}  // namespace corvanto
