#include "post/CallerCharset.h"

#include "platform/DosNames.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';
// The probe's character: é, whose bytes C3h A9h are no C1 control on a
// terminal that reads 8-bit controls, and which every font has.
const char kProbeCharacter[] = "\xC3\xA9";

// The bytes after a lead byte that a well-formed character of that length
// needs, 0 for a byte that starts none (a continuation byte, C0h, C1h, F5h
// and up: overlong forms and code points past U+10FFFF).
std::size_t LengthAfterLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// Whether `byte` may follow `pending` (a lead byte and what came after it):
// the second byte of some leads is narrower, which keeps out overlong
// forms, surrogates and code points past U+10FFFF.
bool Continues(const std::string& pending, unsigned char byte) {
  if (byte < 0x80 || byte > 0xBF) return false;
  if (pending.size() > 1) return true;
  switch (static_cast<unsigned char>(pending[0])) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
    default:
      return true;
  }
}

char32_t CodePointOf(const std::string& bytes) {
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  char32_t code = bytes.size() == 2 ? lead & 0x1F : bytes.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    code = (code << 6) | (static_cast<unsigned char>(bytes[at]) & 0x3F);
  }
  return code;
}

}  // namespace

std::optional<CharsetChoice> CharsetChoiceOf(std::string_view value) {
  std::string word;
  for (const char byte : value) word += AsciiLower(byte);
  if (word == "auto") return CharsetChoice::Auto;
  if (word == "utf8" || word == "utf-8") return CharsetChoice::Utf8;
  if (word == "cp437" || word == "us-ascii" || word == "cbm-ascii") return CharsetChoice::Cp437;
  return std::nullopt;
}

std::string ForCallerScreen(std::string_view cp437, Charset screen) {
  if (screen == Charset::Cp437) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (const char byte : cp437) {
    const unsigned char code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      out += byte;
    } else {
      AppendUtf8(out, kCp437HighHalf[code - 0x80]);
    }
  }
  return out;
}

std::string CallerKeys::Take(char byte) {
  if (keys_ == Charset::Cp437) return std::string(1, byte);
  const unsigned char code = static_cast<unsigned char>(byte);
  if (pending_.empty() || Continues(pending_, code)) return Decoded(code);
  // A character cut short: its bytes stand as they came, and this byte
  // begins afresh.
  std::string keys = pending_;
  pending_.clear();
  return keys + Decoded(code);
}

std::string CallerKeys::Decoded(unsigned char byte) {
  if (pending_.empty()) {
    if (byte < 0x80) return std::string(1, static_cast<char>(byte));
    expected_ = LengthAfterLead(byte);
    if (expected_ == 0) return std::string(1, static_cast<char>(byte));
  }
  pending_ += static_cast<char>(byte);
  if (pending_.size() < expected_ + 1) return "";
  const std::optional<unsigned char> stored = Cp437ByteOf(CodePointOf(pending_));
  pending_.clear();
  // Below 80h a well-formed character is ASCII, which needs no second byte,
  // so only the high half can come from here.
  return std::string(1, stored ? static_cast<char>(*stored) : '?');
}

std::string CharsetProbe() { return std::string("\r") + kProbeCharacter + kEscape + "[6n"; }

std::string CharsetProbeErase() { return std::string("\r") + kEscape + "[K"; }

bool TakeCursorReport(std::string& bytes, int& column) {
  for (std::size_t start = bytes.find(kEscape); start != std::string::npos;
       start = bytes.find(kEscape, start + 1)) {
    std::size_t at = start + 1;
    if (at >= bytes.size() || bytes[at] != '[') continue;
    int numbers[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (++at; at < bytes.size(); ++at) {
      const char byte = bytes[at];
      if (byte >= '0' && byte <= '9' && numbers[index] < 10000) {
        numbers[index] = numbers[index] * 10 + (byte - '0');
        digits = true;
      } else if (byte == ';' && index == 0 && digits) {
        index = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (at < bytes.size() && bytes[at] == 'R' && index == 1 && digits) {
      column = numbers[1];
      bytes.erase(start, at + 1 - start);
      return true;
    }
  }
  return false;
}

Charset ScreenCharsetForColumn(int column) { return column == 2 ? Charset::Utf8 : Charset::Cp437; }

}  // namespace corvanto
