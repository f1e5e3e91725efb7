#include "support/TerminalView.h"

#include <vterm.h>

#include <stdexcept>
#include <utility>

#include "textio/Cp437.h"

namespace corvanto {
namespace {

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
  std::string replies;
};

TerminalView::TerminalView(int rows, int columns, TerminalBytes bytes)
    : terminal_(std::make_unique<Terminal>()) {
  Terminal& terminal = *terminal_;
  terminal.rows = rows;
  terminal.columns = columns;
  terminal.vterm = vterm_new(rows, columns);
  if (terminal.vterm == nullptr) throw std::runtime_error("libvterm made no terminal");
  vterm_set_utf8(terminal.vterm, bytes == TerminalBytes::Utf8 ? 1 : 0);
  vterm_output_set_callback(
      terminal.vterm,
      [](const char* reply, std::size_t length, void* user) {
        static_cast<Terminal*>(user)->replies.append(reply, length);
      },
      &terminal);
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
      AppendUtf8(fed, kCp437House);
    } else if (code >= 0x80) {
      AppendUtf8(fed, kCp437HighHalf[code - 0x80]);
    } else {
      fed += byte;
    }
  }
  vterm_input_write(terminal_->vterm, fed.data(), fed.size());
}

void TerminalView::Show(std::string_view bytes) {
  vterm_input_write(terminal_->vterm, bytes.data(), bytes.size());
}

std::string TerminalView::TakeReplies() { return std::exchange(terminal_->replies, ""); }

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
