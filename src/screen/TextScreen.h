#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/ScreenWindow.h"

namespace corvanto {

/// One character cell: a CP437 character and a DOS attribute byte (low
/// nibble the foreground with the bright bit 3, high nibble the background
/// with the blink bit 7).
struct ScreenCell {
  unsigned char character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

/// A place on the screen, 0-based: row 0 is the top row, column 0 the leftmost.
struct ScreenPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

/// The local 80 x 25 text screen: the cells, the one cursor, and the DOS
/// console's ANSI driver state. It stands in for the video BIOS and for
/// direct console output; only console output reaches standard output.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr std::uint8_t kInitialAttribute = 0x07;

  TextScreen() { Reset(); }

  /// Blank cells in 07h, attribute 07h, no pending escape sequence, and the
  /// cursor at column 0 of row 24, where a prompt stands.
  void Reset();

  // The video BIOS services. None of them writes to standard output.

  /// Where the cursor stands; always on the screen.
  ScreenPosition Cursor() const { return cursor_; }
  /// Moves the cursor; a place off the screen is taken to the nearest edge.
  void MoveCursor(ScreenPosition position);
  /// The character and attribute under the cursor.
  ScreenCell CellAtCursor() const { return Cell(cursor_.row, cursor_.column); }
  /// Moves the rows of `area` up by `rowCount`, the rows freed at its bottom
  /// blanked in `attribute`; a count of 0 (or the area's height or more)
  /// blanks the whole area. The part of `area` off the screen is ignored;
  /// the cursor does not move.
  void ScrollUp(const ScreenWindow& area, int rowCount, std::uint8_t attribute);
  /// Writes `character` at the cursor, keeping the cell's attribute, and
  /// advances, wrapping after the last column and scrolling at the bottom.
  void WriteTeletype(unsigned char character);
  /// Writes `cell` at the cursor; the cursor stays.
  void WriteCellAtCursor(ScreenCell cell);

  /// DOS direct console output through an ANSI console driver: sends `byte`
  /// to standard output unchanged, then shows it. 07h changes nothing, 08h
  /// moves one column left (not past column 0), 0Ah one row down, 0Dh to
  /// column 0; ESC "[" ... "m" selects colours, and every other ESC "["
  /// sequence is taken whole without effect, also when split between calls;
  /// an ESC without "[" shows as its glyph. Any other byte is written in the
  /// current attribute and advances.
  /// At the bottom the whole screen scrolls, the new row in the current attribute.
  void WriteConsole(unsigned char byte);

  // For tests.

  /// The cell at `row`, `column`; both must lie on the screen.
  ScreenCell Cell(int row, int column) const { return cells_[Index(row, column)]; }
  /// The characters of `row` without the blanks at its end.
  std::string RowText(int row) const;
  /// The attribute in which console output writes.
  std::uint8_t Attribute() const;

 private:
  enum class Parse { Text, Escape, Sequence, Quoted };

  static int Index(int row, int column) { return row * kColumns + column; }
  void Advance(std::uint8_t scrollAttribute);
  void LineFeed(std::uint8_t scrollAttribute);
  void ShowConsoleByte(unsigned char byte);
  void TakeSequenceByte(unsigned char byte);
  void EndSequence(unsigned char finalByte);
  void SelectGraphicRendition(int code);

  std::array<ScreenCell, kColumns * kRows> cells_;
  ScreenPosition cursor_;

  // The ANSI driver's colour state and the escape sequence being read.
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool concealed_ = false;
  Parse parse_ = Parse::Text;
  std::vector<int> parameters_;
  bool plainParameters_ = true;  // digits and ';' only, as a colour sequence has
};

/// The one local screen of the program.
TextScreen& LocalScreen();

}  // namespace corvanto
