/*
 * Keeps an 80 x 25 cell buffer that two kinds of writer share through one cursor: BIOS-style
 * calls, which carry or keep a cell's attribute, and console output, which colours cells from the
 * ANSI state. WriteConsole feeds each byte to the parser, whose state lasts between calls, and a
 * finished colour sequence changes the state that Attribute turns into a DOS byte. Both kinds of
 * writer wrap and scroll through Advance and LineFeed.
 */
#include "screen/TextScreen.h"

#include <algorithm>
#include <string_view>

#include "platform/Console.h"

namespace corvanto {
namespace {

constexpr unsigned char kBell = 0x07;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEscape = 0x1B;
// Capping after each digit keeps the next multiplication by ten far from int overflow.
constexpr int kLargestParameter = 9999;

// ANSI numbers its colours red, green, yellow, blue...; the DOS attribute
// numbers them blue, green, cyan, red..., so the driver maps one onto the other.
constexpr int kDosColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void TextScreen::Reset() {
  cells_.fill(ScreenCell{});
  cursor_ = {kRows - 1, 0};
  foreground_ = 7;
  background_ = 0;
  bold_ = blink_ = reverse_ = concealed_ = false;
  parse_ = Parse::Text;
  parameters_.clear();
  plainParameters_ = true;
}

void TextScreen::MoveCursor(ScreenPosition position) {
  // Index checks nothing, so the cell accesses at the cursor rely on this clamp.
  cursor_.row = std::clamp(position.row, 0, kRows - 1);
  cursor_.column = std::clamp(position.column, 0, kColumns - 1);
}

void TextScreen::ScrollUp(const ScreenWindow& area, int rowCount, std::uint8_t attribute) {
  const int top = area.top;
  const int bottom = std::min<int>(area.bottom, kRows - 1);
  const int left = area.left;
  const int right = std::min<int>(area.right, kColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // `moved` counts the rows that receive old content: with height 25 and rowCount 1 it is 24, and
  // with rowCount 0 it is 0, so every row is blanked.
  const int moved = rowCount <= 0 || rowCount >= height ? 0 : height - rowCount;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      // Going from the top down makes the copy work in place, since each source row lies below and
      // has not been overwritten yet.
      cells_[Index(row, column)] =
          row - top < moved ? cells_[Index(row + rowCount, column)] : ScreenCell{' ', attribute};
    }
  }
}

void TextScreen::WriteTeletype(unsigned char character) {
  ScreenCell& cell = cells_[Index(cursor_.row, cursor_.column)];
  cell.character = character;
  // A scroll here blanks the new row in the written cell's own attribute, not in the ANSI colours.
  Advance(cell.attribute);
}

void TextScreen::WriteCellAtCursor(ScreenCell cell) {
  cells_[Index(cursor_.row, cursor_.column)] = cell;
}

void TextScreen::WriteConsole(unsigned char byte) {
  WriteStandardOutput(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  switch (parse_) {
    case Parse::Text:
      ShowConsoleByte(byte);
      break;
    case Parse::Escape:
      parse_ = Parse::Text;
      if (byte == '[') {
        parse_ = Parse::Sequence;
        // Starting with one zero gives back() an element to work on and makes ESC "[m" act as code
        // 0, a reset.
        parameters_.assign(1, 0);
        plainParameters_ = true;
      } else {
        // Not a sequence the driver knows: the ESC shows as its glyph.
        cells_[Index(cursor_.row, cursor_.column)] = {kEscape, Attribute()};
        Advance(Attribute());
        // The parser is already back in Text, so a second ESC in a row can start a sequence of its
        // own.
        ShowConsoleByte(byte);
      }
      break;
    case Parse::Sequence:
      TakeSequenceByte(byte);
      break;
    case Parse::Quoted:
      // The driver takes quoted strings (key reassignments) whole.
      if (byte == '"') parse_ = Parse::Sequence;
      break;
  }
}

void TextScreen::ShowConsoleByte(unsigned char byte) {
  switch (byte) {
    case kBell:
      break;
    case kBackspace:
      if (cursor_.column > 0) --cursor_.column;
      break;
    case kLineFeed:
      LineFeed(Attribute());
      break;
    case kCarriageReturn:
      cursor_.column = 0;
      break;
    case kEscape:
      parse_ = Parse::Escape;
      break;
    default:
      cells_[Index(cursor_.row, cursor_.column)] = {byte, Attribute()};
      Advance(Attribute());
  }
}

void TextScreen::TakeSequenceByte(unsigned char byte) {
  if (byte >= '0' && byte <= '9') {
    int& parameter = parameters_.back();
    parameter = std::min(parameter * 10 + (byte - '0'), kLargestParameter);
  } else if (byte == ';') {
    // A parameter left empty stays 0: ESC "[;31m" resets first and then selects red.
    parameters_.push_back(0);
  } else if (byte == '"') {
    // The flag stays false after the closing quote, so a sequence holding a string has no effect
    // even if it ends in "m".
    plainParameters_ = false;
    parse_ = Parse::Quoted;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    plainParameters_ = false;  // a private mode or an intermediate byte
  } else if (byte >= 0x40 && byte <= 0x7E) {
    EndSequence(byte);
  } else {
    // A control byte cuts the sequence short and is then shown as usual.
    parse_ = Parse::Text;
    ShowConsoleByte(byte);
  }
}

void TextScreen::EndSequence(unsigned char finalByte) {
  parse_ = Parse::Text;
  // Only the colour sequence changes the screen; cursor moves, erasures and
  // modes are taken whole and left alone.
  if (finalByte != 'm' || !plainParameters_) return;
  for (const int code : parameters_) SelectGraphicRendition(code);
}

void TextScreen::SelectGraphicRendition(int code) {
  if (code == 0) {
    foreground_ = 7;
    background_ = 0;
    bold_ = blink_ = reverse_ = concealed_ = false;
  } else if (code == 1) {
    bold_ = true;
  } else if (code == 5) {
    blink_ = true;
  } else if (code == 7) {
    reverse_ = true;
  } else if (code == 8) {
    concealed_ = true;
  } else if (code >= 30 && code <= 37) {
    foreground_ = kDosColourOfAnsi[code - 30];
  } else if (code >= 40 && code <= 47) {
    background_ = kDosColourOfAnsi[code - 40];
  }
}

std::uint8_t TextScreen::Attribute() const {
  const int background = reverse_ ? foreground_ : background_;
  int foreground = reverse_ ? background_ : foreground_;
  // Bold comes after the reverse swap, so it brightens the colour shown as foreground: the default
  // colours with bold and reverse give 78h. Concealed comes last, so that it hides bold text too.
  if (bold_) foreground |= 0x08;
  if (concealed_) foreground = background;
  // Both stored colours stay within 0 to 7, which leaves bit 7 to blink. For example, ESC
  // "[1;31;44m" after a reset gives foreground 0Ch and background 1, so 1Ch.
  return static_cast<std::uint8_t>(foreground | (background << 4) | (blink_ ? 0x80 : 0));
}

std::string TextScreen::RowText(int row) const {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    text += static_cast<char>(cells_[Index(row, column)].character);
  }
  // On a blank row the search gives npos, and adding 1 wraps it to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void TextScreen::Advance(std::uint8_t scrollAttribute) {
  // The wrap happens as soon as column 79 is written, so the cursor does not rest at column 80.
  if (++cursor_.column < kColumns) return;
  cursor_.column = 0;
  LineFeed(scrollAttribute);
}

void TextScreen::LineFeed(std::uint8_t scrollAttribute) {
  if (cursor_.row < kRows - 1) {
    ++cursor_.row;
    return;
  }
  // The cursor stays on the bottom row while the content moves up under it.
  ScrollUp(ScreenWindow{0, 0, kColumns - 1, kRows - 1}, 1, scrollAttribute);
}

TextScreen& LocalScreen() {
  static TextScreen screen;
  return screen;
}

}  // namespace corvanto
