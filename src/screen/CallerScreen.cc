/*
 * Interprets the bytes of a display file as an 80-column terminal would and keeps the result as a
 * growing grid of cells, which it can give back as UTF-8 with SGR colours. Show splits the input
 * with NextDisplayStep: host actions are handled there, and the remaining bytes pass one at a time
 * through a three-state parser that writes characters, moves the cursor or changes the pen. Parser
 * state, pen and cursor persist between calls, so a file may arrive in pieces, even split inside
 * an escape sequence. The free functions at the end only read the finished grid.
 */
#include "screen/CallerScreen.h"

#include <algorithm>

#include "screen/HostDisplay.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

constexpr unsigned char kEscape = 0x1B;

// Foreground and bold are ignored because a space on background 0 shows neither. A reversed space
// has background 7 and so is not blank.
bool IsBlank(const CallerCell& cell) {
  return cell.character == ' ' && cell.background == 0 && !cell.blink;
}

}  // namespace

// Creates the rows up to `row` on demand; `row` must not be negative. Growing rows_ can move the
// rows, so a reference from an earlier call must not be used after another one.
std::vector<CallerCell>& CallerScreen::Row(int row) {
  const std::size_t at = static_cast<std::size_t>(row);
  if (rows_.size() <= at) rows_.resize(at + 1);
  return rows_[at];
}

CallerCell CallerScreen::Cell(int row, int column) const {
  if (row < 0 || row >= Rows() || column < 0) return CallerCell{};
  const std::vector<CallerCell>& cells = rows_[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                         : CallerCell{};
}

std::span<const CallerCell> CallerScreen::RowCells(int row) const {
  if (row < 0 || row >= Rows()) return {};
  return rows_[static_cast<std::size_t>(row)];
}

int CallerScreen::UsedColumns(int row) const {
  if (row < 0 || row >= Rows()) return 0;
  const std::vector<CallerCell>& cells = rows_[static_cast<std::size_t>(row)];
  int used = static_cast<int>(cells.size());
  while (used > 0 && IsBlank(cells[static_cast<std::size_t>(used) - 1])) --used;
  return used;
}

// Only characters count here: a row of coloured spaces gives an empty text, although UsedColumns
// counts its cells.
std::string CallerScreen::RowText(int row) const {
  std::string text;
  int end = 0;
  for (int column = 0; column < kColumns; ++column) {
    if (Cell(row, column).character != ' ') end = column + 1;
  }
  for (int column = 0; column < end; ++column) {
    AppendUtf8(text, Cp437Glyph(Cell(row, column).character));
  }
  return text;
}

// With 30 rows the page starts at row 5; with 25 or fewer it starts at row 0.
int CallerScreen::PageTop() const { return std::max(0, Rows() - kPageRows); }

void CallerScreen::DropRows(int count) {
  // At least a full page always stays. With 40 rows, a count of 20 becomes 15 and a cursor on row
  // 39 moves to row 24, the same place on the page.
  count = std::clamp(count, 0, SettledRows());
  rows_.erase(rows_.begin(), rows_.begin() + count);
  row_ = std::max(0, row_ - count);
  savedRow_ = std::max(0, savedRow_ - count);
}

// The pen, the saved place and the parser state are kept, so colours set before a clear still
// apply after it. No row exists until Row is called again.
void CallerScreen::Clear() {
  rows_.clear();
  row_ = column_ = 0;
  wrapPending_ = false;
}

void CallerScreen::LineFeed() {
  ++row_;
  (void)Row(row_);
}

void CallerScreen::Put(unsigned char character) {
  // The wrap comes before the row is fetched, because LineFeed may move the rows and changes which
  // one is written.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed();
  }
  std::vector<CallerCell>& cells = Row(row_);
  CallerCell cell = pen_;
  // The swap is made on the copy, so pen_ keeps its unreversed colours and code 27 can simply
  // switch reverse_ off.
  if (reverse_) std::swap(cell.foreground, cell.background);
  cell.character = character;
  const std::size_t column = static_cast<std::size_t>(column_);
  if (column < cells.size()) {
    cells[column] = cell;
  } else {
    // A row holds 80 cells at most: room for them all at once, and the
    // common case, the next cell of the row, is one push.
    if (cells.capacity() < kColumns) cells.reserve(kColumns);
    // Fills a gap left by cursor movement with blank cells; when the column is the next one, this
    // changes nothing.
    cells.resize(column);
    cells.push_back(cell);
  }
  // The cursor stays in column 80 until another character comes, so a row of exactly 80 characters
  // followed by CR LF leaves no empty row.
  if (column_ == kColumns - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

int CallerScreen::Parameter(std::size_t index, int fallback) const {
  if (index >= parameters_.size() || parameters_[index] < 0) return fallback;
  return parameters_[index];
}

void CallerScreen::SelectGraphicRendition() {
  // ESC [ m has no parameters and means a reset, the same as ESC [ 0 m.
  if (parameters_.empty()) parameters_.push_back(0);
  for (std::size_t index = 0; index < parameters_.size(); ++index) {
    // An omitted number counts as 0: ESC [ ; 31 m resets first and then selects red.
    const int code = Parameter(index, 0);
    if (code == 0) {
      pen_ = CallerCell{};
      reverse_ = false;
    } else if (code == 1) {
      pen_.bold = true;
    } else if (code == 5) {
      pen_.blink = true;
    } else if (code == 7) {
      reverse_ = true;
    } else if (code == 22) {
      pen_.bold = false;
    } else if (code == 25) {
      pen_.blink = false;
    } else if (code == 27) {
      reverse_ = false;
    } else if (code >= 30 && code <= 37) {
      pen_.foreground = static_cast<std::uint8_t>(code - 30);
    } else if (code == 39) {
      pen_.foreground = 7;
    } else if (code >= 40 && code <= 47) {
      pen_.background = static_cast<std::uint8_t>(code - 40);
    } else if (code == 49) {
      pen_.background = 0;
    }
  }
}

void CallerScreen::EraseToRowEnd() {
  // Erased in the current background, as terminals do.
  std::vector<CallerCell>& cells = Row(row_);
  cells.resize(kColumns);
  CallerCell blank = pen_;
  if (reverse_) std::swap(blank.foreground, blank.background);
  for (int column = column_; column < kColumns; ++column) {
    cells[static_cast<std::size_t>(column)] = blank;
  }
}

void CallerScreen::EndSequence(unsigned char finalByte) {
  parse_ = Parse::Text;
  if (!sequenceValid_) return;
  // A count of 0 moves by one, as an omitted count does.
  const int count = std::max(1, Parameter(0, 1));
  switch (finalByte) {
    case 'm':
      SelectGraphicRendition();
      // Returns before the pending wrap is cancelled, so a colour change between the 80th and 81st
      // characters does not stop the wrap.
      return;
    case 'A':
      row_ = std::max(PageTop(), row_ - count);
      break;
    case 'B':
      row_ += count;
      (void)Row(row_);
      break;
    case 'C':
      column_ = std::min(kColumns - 1, column_ + count);
      break;
    case 'D':
      column_ = std::max(0, column_ - count);
      break;
    case 'H':
    case 'f': {
      const int top = PageTop();
      // Positions are 1-based within the page: with 30 rows kept, ESC [ 3 ; 10 H goes to row 7,
      // column 9 of the grid.
      row_ = top + std::clamp(Parameter(0, 1), 1, kPageRows) - 1;
      column_ = std::clamp(Parameter(1, 1), 1, kColumns) - 1;
      (void)Row(row_);
      break;
    }
    case 'J':
      if (Parameter(0, 0) == 2) Clear();
      break;
    case 'K':
      EraseToRowEnd();
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      // A clear may have removed the saved row, so the cursor goes no lower than the last row that
      // exists, or to row 0 when there are none.
      row_ = std::min(savedRow_, std::max(0, Rows() - 1));
      column_ = savedColumn_;
      break;
    default:
      break;
  }
  wrapPending_ = false;
}

void CallerScreen::TakeEscaped(unsigned char byte) {
  if (byte == '[') {
    parse_ = Parse::Sequence;
    parameters_.clear();
    sequenceValid_ = true;
  } else {
    parse_ = Parse::Text;  // ESC and the one byte that it introduces
  }
}

void CallerScreen::TakeSequenceByte(unsigned char byte) {
  if (byte >= '0' && byte <= '9') {
    // -1 marks a parameter not given, which Parameter replaces with the caller's fallback. For
    // "12;3" the list goes -1, 1, 12, then gains -1, which becomes 3.
    if (parameters_.empty()) parameters_.push_back(-1);
    int& value = parameters_.back();
    // The cap keeps a long run of digits from overflowing the int.
    value = std::min(9999, std::max(0, value) * 10 + (byte - '0'));
  } else if (byte == ';') {
    if (parameters_.empty()) parameters_.push_back(-1);
    parameters_.push_back(-1);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    // Reading goes on to the final byte, so the rest of the sequence is not shown as text;
    // EndSequence then ignores it.
    sequenceValid_ = false;  // a private mark or an intermediate: not ours
  } else if (byte >= 0x40 && byte <= 0x7E) {
    EndSequence(byte);
  } else {
    parse_ = Parse::Text;  // a broken sequence ends at a byte no sequence holds
  }
}

void CallerScreen::TakeText(unsigned char byte) {
  switch (byte) {
    case 0x08:
      // With a wrap pending, the cursor still stands in column 80, so a backspace only cancels the
      // wrap and the next character overwrites that column.
      if (wrapPending_) {
        wrapPending_ = false;
      } else {
        column_ = std::max(0, column_ - 1);
      }
      break;
    case 0x09:
      wrapPending_ = false;
      // Goes to the next multiple of 8, from column 10 to 16, but stops at the last column and
      // writes no cells.
      column_ = std::min(kColumns - 1, (column_ / 8 + 1) * 8);
      break;
    case 0x0A:
      LineFeed();
      break;
    case 0x0D:
      wrapPending_ = false;
      column_ = 0;
      break;
    case kEscape:
      parse_ = Parse::Escape;
      break;
    default:
      if (byte >= 0x20) Put(byte);  // other control bytes show nothing
      break;
  }
}

void CallerScreen::TakeTerminalByte(unsigned char byte) {
  switch (parse_) {
    case Parse::Escape:
      TakeEscaped(byte);
      break;
    case Parse::Sequence:
      TakeSequenceByte(byte);
      break;
    case Parse::Text:
      TakeText(byte);
      break;
  }
}

void CallerScreen::Show(std::string_view bytes) {
  if (rows_.empty()) (void)Row(0);
  // The host acts on its own codes; the rest goes to the terminal.
  std::size_t at = 0;
  std::string terminal;
  while (!ended_ && at < bytes.size()) {
    terminal.clear();
    const DisplayAction action = NextDisplayStep(bytes, at, terminal);
    // These bytes came before the action in the file, so they must be taken first: a clear has to
    // remove them too.
    for (const char byte : terminal) TakeTerminalByte(static_cast<unsigned char>(byte));
    if (action == DisplayAction::WaitForKey) ++waits_;
    // Stays set for the life of the object, so later calls show nothing more.
    if (action == DisplayAction::End) ended_ = true;
    if (action == DisplayAction::ClearScreen) {
      Clear();
      (void)Row(0);
    }
  }
}

// Only rows at the end are left out; empty rows between shown ones still count.
int ShownRows(const CallerScreen& screen) {
  int rows = screen.Rows();
  while (rows > 0 && screen.UsedColumns(rows - 1) == 0) --rows;
  return rows;
}

std::string TerminalRow(const CallerScreen& screen, int row) {
  std::string out;
  const int used = screen.UsedColumns(row);
  bool coloured = false;
  // Starts afresh for each row, matching the reset at the previous row's end, so a row can be
  // printed on its own.
  CallerCell pen;  // the terminal's own colours
  for (int column = 0; column < used; ++column) {
    const CallerCell cell = screen.Cell(row, column);
    CallerCell colours = cell;
    // The pen's character is a space, so with this the comparison below is about colours alone.
    colours.character = ' ';
    // A blank on the terminal's own background looks the same in any pen.
    if (colours != pen && !IsBlank(cell)) {
      // Each change starts from a reset, so bold, blink or a background no longer wanted is
      // dropped. Bold red on blue gives ESC [0;1;31;44m.
      out += "\x1B[0";
      if (cell.bold) out += ";1";
      if (cell.blink) out += ";5";
      // The foreground always, as the bulletin names it: bold alone would
      // be the terminal's own foreground made bold, not the bulletin's white.
      out += ";3" + std::to_string(cell.foreground);
      if (cell.background != 0) out += ";4" + std::to_string(cell.background);
      out += 'm';
      pen = colours;
      coloured = true;
    }
    AppendUtf8(out, Cp437Glyph(cell.character));
  }
  if (coloured) out += "\x1B[0m";
  return out;
}

std::string TerminalText(const CallerScreen& screen) {
  std::string out;
  for (int row = 0; row < ShownRows(screen); ++row) out += TerminalRow(screen, row) + "\n";
  return out;
}

}  // namespace corvanto
