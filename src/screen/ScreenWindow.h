#pragma once

#include <cstdint>

#include "textio/Text.h"

namespace corvanto {

/// The rectangle of the screen that local output keeps to, 0-based.
struct ScreenWindow {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 79;
  std::uint8_t bottom = 23;
};

/// The writer's only state.
ScreenWindow& CurrentWindow();

/// Sets the window from 1-based columns and rows; each field keeps the low
/// byte of its argument minus 1 (so 0 becomes 255). Nothing is checked: the
/// screen keeps the cursor and its cells within its own edges, whatever the
/// window. The door sets 1, 1, 80, 25, the whole screen.
void SetWindow(int left, int top, int right, int bottom);

/// Handles one byte: tab, backspace and form feed itself with the video
/// services, FFh as a blank, every other byte through the console (and so to
/// standard output), then keeps the cursor in the window.
void PutWindowByte(unsigned char byte);

/// Shows every byte of `text` and gives the cursor's 1-based column and row.
void WriteWindowText(const Text& text, int& column, int& row);

/// Shows `text` in the window and puts the screen cursor where it ended.
/// Adds nothing: a text carries its own line ends.
void ShowLocal(const Text& text);

/// Removes the character under the cursor; the rest of the row up to the
/// window's right edge moves one column left and the edge cell is blanked in
/// its own attribute. The cursor stays.
void DeleteWindowChar();
/// Moves the character under the cursor and the rest of the row one column
/// right, dropping the one at the right edge, and blanks the cell under the
/// cursor in its own attribute; at the right edge it only blanks. The cursor stays.
void InsertWindowChar();
/// Shows the first byte of `text` and gives the cursor as WriteWindowText;
/// an empty text shows nothing.
void WriteWindowChar(const Text& text, int& column, int& row);

}  // namespace corvanto
