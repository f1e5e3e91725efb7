#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// One character cell: a CP437 character and its colours. Colours are the
/// ANSI palette indexes 0 black, 1 red, 2 green, 3 yellow, 4 blue,
/// 5 magenta, 6 cyan, 7 white; bold shows the foreground bright.
struct CallerCell {
  unsigned char character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool bold = false;
  bool blink = false;
  friend bool operator==(const CallerCell&, const CallerCell&) = default;
};

/// What a caller's 80-column ANSI terminal shows of a display file, kept as
/// every row written from the last clear on (nothing scrolls away). The
/// host acts on its own codes as screen/HostDisplay.h says (0Ch clears the
/// screen, 01h waits for Enter, 1Ah ends the display, other control bytes
/// show nothing). The terminal takes CR, LF, BS, TAB, the SGR colour
/// sequences and the cursor sequences (A B C D H f J K s u); other
/// sequences show nothing. A row wraps after column 80 when the next
/// character comes.
class CallerScreen {
 public:
  static constexpr int kColumns = 80;
  /// The rows of the terminal's page, which cursor positions count from.
  static constexpr int kPageRows = 25;

  /// Shows the bytes of a display file, in order, after those shown before.
  void Show(std::string_view bytes);

  /// How many rows hold something or have held the cursor.
  int Rows() const { return static_cast<int>(rows_.size()); }
  /// The cell at a 0-based place; a place never written is a blank cell.
  CallerCell Cell(int row, int column) const;
  /// The cells of `row` as they are kept: at least its UsedColumns(), each
  /// one past them a blank cell; none for a row that holds nothing.
  std::span<const CallerCell> RowCells(int row) const;
  /// The number of cells of `row` up to its last one that differs from a
  /// blank cell in the terminal's own colours.
  int UsedColumns(int row) const;
  /// The characters of `row` as UTF-8, without the blanks at its end.
  std::string RowText(int row) const;
  /// How often the host waits for Enter (01h) while showing the file.
  int Waits() const { return waits_; }
  /// The 0-based row of the cursor.
  int CursorRow() const { return row_; }
  /// How many rows from the first lie above the terminal's page: no later
  /// byte but a clear (0Ch) can change them.
  int SettledRows() const { return PageTop(); }
  /// Forgets the first `count` settled rows, so that a long file takes the
  /// memory of a page: the rows below, the cursor and its saved place move
  /// up by `count`.
  void DropRows(int count);

 private:
  enum class Parse { Text, Escape, Sequence };

  std::vector<CallerCell>& Row(int row);
  void Put(unsigned char character);
  void LineFeed();
  void Clear();
  void TakeEscaped(unsigned char byte);       // the byte after ESC
  void TakeSequenceByte(unsigned char byte);  // a byte of ESC [ ... up to its final byte
  void TakeText(unsigned char byte);          // a byte outside any sequence
  void TakeTerminalByte(unsigned char byte);  // a byte that the host passes to the terminal
  void EndSequence(unsigned char finalByte);
  void EraseToRowEnd();
  void SelectGraphicRendition();
  int Parameter(std::size_t index, int fallback) const;
  int PageTop() const;

  std::vector<std::vector<CallerCell>> rows_;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;  // a character stands in column 80; the next one wraps
  int savedRow_ = 0;
  int savedColumn_ = 0;
  CallerCell pen_;  // the colours that the next character takes
  bool reverse_ = false;
  int waits_ = 0;
  bool ended_ = false;  // the host met 1Ah

  Parse parse_ = Parse::Text;
  std::vector<int> parameters_;
  bool sequenceValid_ = true;  // digits and ';' only
};

/// `screen` for a terminal of today: UTF-8 characters, SGR colours, one
/// line per row, the colours reset at each row's end.
std::string TerminalText(const CallerScreen& screen);
/// One row of `screen` as TerminalText gives it, without its line end.
std::string TerminalRow(const CallerScreen& screen, int row);
/// The rows up to the last one that shows something.
int ShownRows(const CallerScreen& screen);

}  // namespace corvanto
