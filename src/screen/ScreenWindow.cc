#include "screen/ScreenWindow.h"

#include <algorithm>

#include "screen/TextScreen.h"

namespace corvanto {
namespace {

constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kNoByte = 0xFF;  // direct console output reads a key instead
constexpr int kTabWidth = 8;

void ReportCursor(int& column, int& row) {
  const ScreenPosition cursor = LocalScreen().Cursor();
  column = cursor.column + 1;
  row = cursor.row + 1;
}

// The window's right edge, or the screen's when the window reaches past it.
int RightEdgeOnScreen() { return std::min<int>(CurrentWindow().right, TextScreen::kColumns - 1); }

}  // namespace

ScreenWindow& CurrentWindow() {
  static ScreenWindow window;
  return window;
}

void SetWindow(int left, int top, int right, int bottom) {
  const auto field = [](int value) { return static_cast<std::uint8_t>(value - 1); };
  CurrentWindow() = {field(left), field(top), field(right), field(bottom)};
}

void PutWindowByte(unsigned char byte) {
  TextScreen& screen = LocalScreen();
  const ScreenWindow& window = CurrentWindow();
  ScreenPosition position = screen.Cursor();
  switch (byte) {
    case kTab:
      // A tab never wraps: past the right edge it stops at the edge.
      position.column =
          std::min<int>(position.column / kTabWidth * kTabWidth + kTabWidth, window.right);
      screen.MoveCursor(position);
      return;
    case kBackspace:
      if (position.column != window.left) {
        --position.column;
      } else if (position.row != window.top) {
        position = {position.row - 1, window.right};
      }
      // The blank goes in with the BIOS so that the cell keeps its colour.
      screen.MoveCursor(position);
      screen.WriteTeletype(' ');
      screen.MoveCursor(position);
      return;
    case kFormFeed:
      screen.ScrollUp(window, 0, screen.CellAtCursor().attribute);
      screen.MoveCursor({window.top, window.left});
      return;
    case kNoByte:
      byte = ' ';
      break;
  }

  screen.WriteConsole(byte);
  // The console wraps and scrolls at the screen's edges only; these steps
  // keep the cursor in a smaller window. Each moves it by one step at most.
  position = screen.Cursor();
  if (position.column > window.right) {
    position.column = window.left;
    ++position.row;
  }
  if (position.column < window.left) position.column = window.left;
  if (position.row > window.bottom) {
    --position.row;
    screen.MoveCursor(position);
    screen.ScrollUp(window, 1, screen.CellAtCursor().attribute);
  }
  screen.MoveCursor(position);
}

void WriteWindowText(const Text& text, int& column, int& row) {
  for (const char byte : text.view()) PutWindowByte(static_cast<unsigned char>(byte));
  ReportCursor(column, row);
}

void ShowLocal(const Text& text) {
  int column = 0;
  int row = 0;
  WriteWindowText(text, column, row);
  LocalScreen().MoveCursor({row - 1, column - 1});
}

void DeleteWindowChar() {
  TextScreen& screen = LocalScreen();
  const ScreenPosition cursor = screen.Cursor();
  const int right = std::max(RightEdgeOnScreen(), cursor.column);
  for (int column = cursor.column; column < right; ++column) {
    screen.MoveCursor({cursor.row, column + 1});
    const ScreenCell next = screen.CellAtCursor();
    screen.MoveCursor({cursor.row, column});
    screen.WriteCellAtCursor(next);
  }
  screen.MoveCursor({cursor.row, right});
  screen.WriteCellAtCursor({' ', screen.CellAtCursor().attribute});
  screen.MoveCursor(cursor);
}

void InsertWindowChar() {
  TextScreen& screen = LocalScreen();
  const ScreenPosition cursor = screen.Cursor();
  for (int column = RightEdgeOnScreen(); column > cursor.column; --column) {
    screen.MoveCursor({cursor.row, column - 1});
    const ScreenCell previous = screen.CellAtCursor();
    screen.MoveCursor({cursor.row, column});
    screen.WriteCellAtCursor(previous);
  }
  screen.MoveCursor(cursor);
  screen.WriteCellAtCursor({' ', screen.CellAtCursor().attribute});
}

void WriteWindowChar(const Text& text, int& column, int& row) {
  if (!text.empty()) PutWindowByte(static_cast<unsigned char>(text[0]));
  ReportCursor(column, row);
}

}  // namespace corvanto
