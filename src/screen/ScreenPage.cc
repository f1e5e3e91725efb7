#include "screen/ScreenPage.h"

#include <algorithm>

namespace corvanto {
namespace {

constexpr unsigned char kEscape = 0x1B;
// Past this the colours in force are only the last sequence's: a display
// file that never resets its colours keeps the memory of a few.
constexpr std::size_t kColoursLimit = 256;

// The first number of an escape sequence's parameters ("ESC [ 12 ; 3 m"
// gives 12), or `fallback` where none is given.
int FirstParameter(std::string_view sequence, int fallback) {
  int value = 0;
  bool any = false;
  for (std::size_t at = 2; at < sequence.size() && sequence[at] >= '0' && sequence[at] <= '9';
       ++at) {
    value = std::min(value * 10 + (sequence[at] - '0'), 9999);
    any = true;
  }
  return any ? value : fallback;
}

}  // namespace

std::size_t ScreenPage::Take(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!Fits(byte)) return at;
    TakeByte(byte);
  }
  return text.size();
}

void ScreenPage::StartPage() {
  row_ = 0;
  shown_ = false;
}

void ScreenPage::Cleared() {
  StartPage();
  column_ = 0;
  wrapPending_ = false;
}

bool ScreenPage::Fits(unsigned char byte) const {
  if (pageRows_ == 0) return true;
  if (row_ >= pageRows_) return false;  // the cursor stands on the prompt row
  // A character after the last column would wrap onto the prompt row.
  const bool character = parse_ == Parse::Text && byte >= 0x20 && byte != kEscape;
  return !(character && wrapPending_ && row_ + 1 >= pageRows_);
}

void ScreenPage::TakeByte(unsigned char byte) {
  switch (parse_) {
    case Parse::Escape:
      if (byte == '[') {
        parse_ = Parse::Sequence;
        sequence_ = "\x1B[";
      } else {
        parse_ = Parse::Text;  // a two-byte sequence (ESC 7, ESC c): nothing moves here
      }
      return;
    case Parse::Sequence:
      sequence_ += static_cast<char>(byte);
      if (byte >= 0x40 && byte <= 0x7E) {
        parse_ = Parse::Text;
        EndSequence(byte);
      }
      return;
    case Parse::Text:
      TakeText(byte);
      return;
  }
}

void ScreenPage::TakeText(unsigned char byte) {
  switch (byte) {
    case kEscape:
      parse_ = Parse::Escape;
      return;
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      return;
    case '\n':
      wrapPending_ = false;
      LineFeed();
      return;
    case '\b':
      if (column_ > 0 && !wrapPending_) --column_;
      wrapPending_ = false;
      return;
    case '\t':
      column_ = std::min((column_ / 8 + 1) * 8, kColumns - 1);
      return;
    default:
      break;
  }
  if (byte < 0x20) return;  // the terminal shows nothing for the other control bytes
  if (byte > 0x20) shown_ = true;
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed();
  }
  if (column_ == kColumns - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void ScreenPage::EndSequence(unsigned char finalByte) {
  const int count = std::max(FirstParameter(sequence_, 1), 1);
  switch (finalByte) {
    case 'm':
      // A sequence that begins with a reset (ESC [ m, ESC [ 0 ; ... m) stands alone.
      if (FirstParameter(sequence_, 0) == 0) colours_.clear();
      if (colours_.size() + sequence_.size() > kColoursLimit) colours_.clear();
      if (sequence_ != "\x1B[m" && sequence_ != "\x1B[0m") colours_ += sequence_;
      return;
    case 'J':
      if (FirstParameter(sequence_, 0) == 2) Cleared();
      return;
    case 'A':
      row_ = std::max(row_ - count, 0);
      break;
    case 'B':
      row_ += count;
      break;
    case 'C':
      column_ = std::min(column_ + count, kColumns - 1);
      break;
    case 'D':
      column_ = std::max(column_ - count, 0);
      break;
    default:
      return;
  }
  wrapPending_ = false;
}

}  // namespace corvanto
