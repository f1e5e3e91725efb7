#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/Console.h"
#include "screen/ScreenWindow.h"
#include "screen/TextScreen.h"

namespace corvanto {

/// A 1-based screen place, as the writer reports it: column first.
struct Place {
  int column = 0;
  int row = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

inline void PrintTo(const Place& place, std::ostream* out) {
  *out << "column " << place.column << " row " << place.row;
}

/// A fresh local screen with the door's window; standard output is captured
/// in `output_`. Everything is put back at the end.
class LocalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalScreen().Reset();
    SetWindow(1, 1, 80, 25);
    UseStandardOutput(&output_);
  }
  void TearDown() override {
    UseStandardOutput(nullptr);
    CurrentWindow() = ScreenWindow{};
    LocalScreen().Reset();
  }

  static TextScreen& Screen() { return LocalScreen(); }
  static void PlaceCursor(Place place) { Screen().MoveCursor({place.row - 1, place.column - 1}); }
  static Place CursorPlace() {
    const ScreenPosition cursor = Screen().Cursor();
    return {cursor.column + 1, cursor.row + 1};
  }
  /// The cell at a 1-based place.
  static ScreenCell CellAt(Place place) { return Screen().Cell(place.row - 1, place.column - 1); }
  /// The text of a 1-based row, without its trailing blanks.
  static std::string Row(int row) { return Screen().RowText(row - 1); }
  /// Puts `characters` straight into the cells from `place` on, in `attribute`.
  static void Paint(Place place, std::string_view characters, std::uint8_t attribute) {
    const ScreenPosition cursor = Screen().Cursor();
    for (const char character : characters) {
      PlaceCursor(place);
      Screen().WriteCellAtCursor({static_cast<unsigned char>(character), attribute});
      ++place.column;
    }
    Screen().MoveCursor(cursor);
  }
  /// Shows `text` through the writer and gives the place it reports.
  static Place Show(const Text& text) {
    Place place;
    WriteWindowText(text, place.column, place.row);
    return place;
  }

  std::string output_;
};

}  // namespace corvanto
