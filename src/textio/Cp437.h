#pragma once

// CP437 to Unicode, for showing bulletins on a terminal or a web page of
// today. Header only and standard library only, so that every program of the
// project can show CP437 the same way.

#include <optional>
#include <string>
#include <string_view>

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

/// The CP437 bytes of the UTF-8 text `utf8`, each character as Cp437ByteOf
/// stores it. False at the first sequence that is not UTF-8 or character
/// that CP437 has no byte for, with `at` its offset in `utf8` and `cp437`
/// what came before it.
inline bool Cp437FromUtf8(std::string_view utf8, std::string& cp437, std::size_t& at) {
  cp437.clear();
  for (at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > utf8.size()) return false;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(utf8[at + next]);
      if ((byte & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte & 0x3F);
    }
    const std::optional<unsigned char> byte = Cp437ByteOf(code);
    if (!byte) return false;
    cp437 += static_cast<char>(*byte);
    at += length;
  }
  return true;
}

}  // namespace corvanto
