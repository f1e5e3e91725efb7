#include "support/TerminalView.h"

#include <vterm.h>

#include <stdexcept>
#include <utility>

namespace corvanto {
namespace {

// The characters of CP437 80h to FFh, box drawing included.
constexpr char32_t kHighHalf[128] = {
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

// 7Fh is a character (a small house) on the PC screen, not a delete.
constexpr char32_t kHouse = 0x2302;

void AppendUtf8(std::string& out, char32_t code) {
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

// The host clears the screen at 0Ch (a terminal would only move a line down),
// waits for Enter at 01h and takes 02h and 05h as display switches; none of
// them reaches the caller's terminal. A fresh view stands for the screen that
// the leading 0Ch cleared.
bool HostActsOn(unsigned char byte) {
  return byte == 0x0C || byte == 0x01 || byte == 0x02 || byte == 0x05;
}

int ColourIndex(const VTermColor& colour, bool isDefault) {
  if (isDefault) return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return kRgbColour;
}

}  // namespace

struct TerminalView::Terminal {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  int rows = 0;
  int columns = 0;
  int scrolledRows = 0;
};

TerminalView::TerminalView(int rows, int columns) : terminal_(std::make_unique<Terminal>()) {
  Terminal& terminal = *terminal_;
  terminal.rows = rows;
  terminal.columns = columns;
  terminal.vterm = vterm_new(rows, columns);
  if (terminal.vterm == nullptr) throw std::runtime_error("libvterm made no terminal");
  vterm_set_utf8(terminal.vterm, 1);
  terminal.screen = vterm_obtain_screen(terminal.vterm);
  // Rows pushed into the scroll-back are counted, so a test can tell that
  // its row numbers still count from the top of what it fed.
  terminal.callbacks.sb_pushline = [](int, const VTermScreenCell*, void* user) {
    ++static_cast<Terminal*>(user)->scrolledRows;
    return 1;
  };
  vterm_screen_set_callbacks(terminal.screen, &terminal.callbacks, &terminal);
  vterm_screen_reset(terminal.screen, 1);
}

TerminalView::~TerminalView() {
  if (terminal_ != nullptr) vterm_free(terminal_->vterm);
}

TerminalView::TerminalView(TerminalView&&) noexcept = default;

TerminalView& TerminalView::operator=(TerminalView&& other) noexcept {
  std::swap(terminal_, other.terminal_);
  return *this;
}

void TerminalView::ShowDisplayFile(std::string_view bytes) {
  std::string fed;
  fed.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (HostActsOn(code)) continue;
    if (code == 0x7F) {
      AppendUtf8(fed, kHouse);
    } else if (code >= 0x80) {
      AppendUtf8(fed, kHighHalf[code - 0x80]);
    } else {
      fed += byte;
    }
  }
  vterm_input_write(terminal_->vterm, fed.data(), fed.size());
}

TerminalCell TerminalView::Cell(int row, int column) const {
  TerminalCell cell;
  if (row < 1 || row > terminal_->rows || column < 1 || column > terminal_->columns) return cell;
  VTermScreenCell shown{};
  vterm_screen_get_cell(terminal_->screen, VTermPos{row - 1, column - 1}, &shown);
  if (shown.chars[0] != 0) cell.character = shown.chars[0];
  cell.foreground = ColourIndex(shown.fg, VTERM_COLOR_IS_DEFAULT_FG(&shown.fg));
  cell.background = ColourIndex(shown.bg, VTERM_COLOR_IS_DEFAULT_BG(&shown.bg));
  cell.bold = shown.attrs.bold != 0;
  return cell;
}

std::string TerminalView::RowText(int row) const {
  std::string text;
  std::size_t shownLength = 0;
  for (int column = 1; column <= terminal_->columns; ++column) {
    const char32_t character = Cell(row, column).character;
    AppendUtf8(text, character);
    if (character != U' ') shownLength = text.size();
  }
  text.resize(shownLength);
  return text;
}

int TerminalView::ScrolledRows() const { return terminal_->scrolledRows; }

}  // namespace corvanto
