#include "textio/Utf8.h"

namespace corvanto {
namespace {

// The bytes that follow `lead` in a well-formed character; 0 for a byte
// that begins none (ASCII is handled before).
std::size_t ContinuationsAfter(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// Whether `byte` may stand second after `lead`: for four leads the range
// is narrower, which keeps out the overlong forms, the surrogates and the
// values past U+10FFFF.
bool FitsSecond(unsigned char lead, unsigned char byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

}  // namespace

Utf8Read ReadUtf8(std::string_view bytes) {
  if (bytes.empty()) return {Utf8Start::Unfinished, 0, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Start::Character, lead, 1};
  const std::size_t after = ContinuationsAfter(lead);
  if (after == 0) return {Utf8Start::Broken, 0, 1};
  char32_t code = lead & (0x3F >> after);
  for (std::size_t at = 1; at <= after; ++at) {
    if (at == bytes.size()) return {Utf8Start::Unfinished, 0, at};
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const bool fits = at == 1 ? FitsSecond(lead, byte) : byte >= 0x80 && byte <= 0xBF;
    if (!fits) return {Utf8Start::Broken, 0, at};
    code = (code << 6) | (byte & 0x3F);
  }
  return {Utf8Start::Character, code, after + 1};
}

}  // namespace corvanto
