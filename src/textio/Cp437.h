#pragma once

// CP437 to Unicode, for showing bulletins on a terminal or a web page of
// today. Header only and standard library only, so that every program of the
// project can show CP437 the same way.

#include <optional>
#include <string>
#include <string_view>

#include "textio/Utf8.h"

namespace corvanto {

// The characters of CP437 80h to FFh, box drawing included.
inline constexpr char32_t kCp437HighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 80h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 90h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A0h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B0h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C0h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D0h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E0h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F0h
};

// The glyphs that the PC screen shows for the bytes 00h to 1Fh when they are
// put on it as characters, not acted on as controls.
inline constexpr char32_t kCp437LowHalf[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 00h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 10h
};

// 7Fh is a character (a small house) on the PC screen, not a delete.
inline constexpr char32_t kCp437House = 0x2302;

inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

/// The character that a CP437 byte shows as a glyph on the PC screen.
inline constexpr char32_t Cp437Glyph(unsigned char byte) {
  if (byte < 0x20) return kCp437LowHalf[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kCp437House;
  return kCp437HighHalf[byte - 0x80];
}

/// The CP437 byte that stores `code` as text: 00h to 7Fh for the same code
/// points, 80h to FFh for the characters of the high half; nothing for any
/// other character. The glyphs that the PC screen shows for 00h to 1Fh and
/// 7Fh are not given back, since those bytes are controls in text.
inline constexpr std::optional<unsigned char> Cp437ByteOf(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  for (unsigned index = 0; index < 128; ++index) {
    if (kCp437HighHalf[index] == code) return static_cast<unsigned char>(0x80 + index);
  }
  return std::nullopt;
}

/// A letter and a combining mark that CP437 holds as one character.
struct Cp437Composition {
  char base;
  char32_t mark;
  unsigned char composed;
};

// Every letter of CP437 that Unicode takes apart into a base letter and one
// combining mark (its canonical decomposition), so that "e" followed by
// U+0301 is stored as the "\u00E9" that CP437 has.
inline constexpr Cp437Composition kCp437Compositions[] = {
    {'C', 0x0327, 0x80}, {'u', 0x0308, 0x81}, {'e', 0x0301, 0x82}, {'a', 0x0302, 0x83},
    {'a', 0x0308, 0x84}, {'a', 0x0300, 0x85}, {'a', 0x030A, 0x86}, {'c', 0x0327, 0x87},
    {'e', 0x0302, 0x88}, {'e', 0x0308, 0x89}, {'e', 0x0300, 0x8A}, {'i', 0x0308, 0x8B},
    {'i', 0x0302, 0x8C}, {'i', 0x0300, 0x8D}, {'A', 0x0308, 0x8E}, {'A', 0x030A, 0x8F},
    {'E', 0x0301, 0x90}, {'o', 0x0302, 0x93}, {'o', 0x0308, 0x94}, {'o', 0x0300, 0x95},
    {'u', 0x0302, 0x96}, {'u', 0x0300, 0x97}, {'y', 0x0308, 0x98}, {'O', 0x0308, 0x99},
    {'U', 0x0308, 0x9A}, {'a', 0x0301, 0xA0}, {'i', 0x0301, 0xA1}, {'o', 0x0301, 0xA2},
    {'u', 0x0301, 0xA3}, {'n', 0x0303, 0xA4}, {'N', 0x0303, 0xA5},
};

/// The CP437 byte of `base` (a CP437 byte) with the combining `mark` on it,
/// where CP437 has that character; nothing otherwise.
inline constexpr std::optional<unsigned char> Cp437Composed(char base, char32_t mark) {
  for (const Cp437Composition& composition : kCp437Compositions) {
    if (composition.base == base && composition.mark == mark) return composition.composed;
  }
  return std::nullopt;
}

/// Whether `base` (a CP437 byte) takes some combining mark into one CP437
/// character.
inline constexpr bool Cp437TakesMark(char base) {
  for (const Cp437Composition& composition : kCp437Compositions) {
    if (composition.base == base) return true;
  }
  return false;
}

/// The CP437 bytes of the UTF-8 text `utf8`, each character as Cp437ByteOf
/// stores it and a letter with a combining mark after it as Cp437Composed
/// stores the two. False at the first sequence that is not well-formed
/// UTF-8 (ReadUtf8) or character that CP437 has no byte for, with `at` its
/// offset in `utf8` and `cp437` what came before it.
inline bool Cp437FromUtf8(std::string_view utf8, std::string& cp437, std::size_t& at) {
  cp437.clear();
  for (at = 0; at < utf8.size();) {
    const Utf8Read read = ReadUtf8(utf8.substr(at));
    if (read.start != Utf8Start::Character) return false;
    std::optional<unsigned char> byte = Cp437ByteOf(read.code);
    if (!byte && !cp437.empty()) {
      if (const std::optional<unsigned char> composed = Cp437Composed(cp437.back(), read.code)) {
        cp437.pop_back();
        byte = composed;
      }
    }
    if (!byte) return false;
    cp437 += static_cast<char>(*byte);
    at += read.length;
  }
  return true;
}

}  // namespace corvanto
