/*
 * Checks the local screen itself: its cells, cursor, current attribute and scrolling. Console
 * bytes go in one at a time, and the screen keeps a partly received escape sequence and the colour
 * between them, so a test that loops over several cases resets it for each. The direct operations
 * for cells, teletype, scrolling and the cursor take 0-based numbers: a position has its row
 * first, a scroll rectangle its left, top, right and bottom edges. Console bytes are copied to
 * standard output, while the direct operations send nothing there.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "screen/ScreenTestSupport.h"
#include "screen/TextScreen.h"

namespace corvanto {
namespace {

using TextScreenTest = LocalScreenTest;

void Console(std::string_view bytes) {
  for (const char byte : bytes) LocalScreen().WriteConsole(static_cast<unsigned char>(byte));
}

TEST_F(TextScreenTest, ResetGivesBlankCellsAndTheCursorOnThePromptRow) {
  Console("\x1b[1;44mtext\x1b[3");  // a colour and half a sequence pending
  Screen().Reset();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ((ScreenCell{' ', 0x07}), CellAt({column, row})) << column << "," << row;
    }
  }
  EXPECT_EQ((Place{1, 25}), CursorPlace());
  EXPECT_EQ(0x07, Screen().Attribute());
  // Had the pending sequence outlived the reset, the 1 would have been taken as part of it and not
  // shown.
  Console("1X");
  EXPECT_EQ("1X", Row(25));
}

TEST_F(TextScreenTest, ConsoleMovesTheCursorForItsControlBytes) {
  struct Case {
    const char* bytes;
    Place from, to;
  };
  // The checks after the loop see only what the last case left on the screen, so the wrap case has
  // to stay last.
  const Case cases[] = {
      {"\a", {5, 10}, {5, 10}},  {"\b", {5, 10}, {4, 10}}, {"\b", {1, 10}, {1, 10}},
      {"\r", {5, 10}, {1, 10}},  {"\n", {5, 10}, {5, 11}}, {"\r\n", {80, 24}, {1, 25}},
      {"ab", {79, 10}, {1, 11}},  // wraps after column 80
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    Screen().Reset();
    Paint({1, c.from.row}, "row", 0x07);
    PlaceCursor(c.from);
    Console(c.bytes);
    EXPECT_EQ(c.to, CursorPlace());
  }
  EXPECT_EQ("row", Row(10).substr(0, 3));
  EXPECT_EQ('a', CellAt({79, 10}).character);
  EXPECT_EQ('b', CellAt({80, 10}).character);
  EXPECT_EQ("", Row(11));
}

TEST_F(TextScreenTest, ConsoleScrollsTheWholeScreenAtTheBottomInTheCurrentAttribute) {
  Paint({1, 1}, "top", 0x07);
  Paint({1, 25}, "bottom", 0x07);
  PlaceCursor({7, 25});
  // The row that scrolls in takes the current attribute, here background 1 with foreground 7, and
  // the line feed keeps column 7.
  Console("\x1b[44m\n");
  EXPECT_EQ((Place{7, 25}), CursorPlace());
  EXPECT_EQ("", Row(1));
  EXPECT_EQ("bottom", Row(24));
  EXPECT_EQ((ScreenCell{' ', 0x17}), CellAt({1, 25}));
  EXPECT_EQ((ScreenCell{' ', 0x17}), CellAt({80, 25}));
}

TEST_F(TextScreenTest, ColourSequencesSetTheAttributeAsTheAnsiDriverDoes) {
  struct Case {
    const char* sequence;
    std::uint8_t attribute;
  };
  // ANSI and the attribute byte number red and blue the other way round: 31 gives 4 and 34 gives
  // 1. In "31;7" the 7 swaps the two halves, 0x04 to 0x40; in "34;47;8" the 8 makes the foreground
  // equal to the background, 0x71 to 0x77. An empty parameter counts as 0, and 4 and 99999 change
  // nothing.
  const Case cases[] = {
      {"\x1b[1m", 0x0F},          {"\x1b[5m", 0x87},      {"\x1b[7m", 0x70},
      {"\x1b[8m", 0x00},          {"\x1b[31m", 0x04},     {"\x1b[34m", 0x01},
      {"\x1b[33m", 0x06},         {"\x1b[36;41m", 0x43},  {"\x1b[32;1m", 0x0A},
      {"\x1b[30;47m", 0x70},      {"\x1b[31;7m", 0x40},   {"\x1b[34;47;8m", 0x77},
      {"\x1b[1;31m\x1b[m", 0x07}, {"\x1b[1;31;0m", 0x07}, {"\x1b[;31m", 0x04},
      {"\x1b[4m", 0x07},          {"\x1b[0033m", 0x06},   {"\x1b[99999m", 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.sequence)));
    Screen().Reset();
    PlaceCursor({1, 1});
    Console(c.sequence);
    Console("X");
    EXPECT_EQ("X", Row(1));
    EXPECT_EQ(c.attribute, CellAt({1, 1}).attribute);
    EXPECT_EQ(c.attribute, Screen().Attribute());
    EXPECT_EQ((Place{2, 1}), CursorPlace());
  }
}

TEST_F(TextScreenTest, OtherSequencesAreTakenWholeWithoutEffect) {
  // In the sequence with the quoted string, the letters and the semicolon between the quotes must
  // not end it; it runs up to the p.
  const char* sequences[] = {
      "\x1b[2J",  "\x1b[K", "\x1b[5;10H", "\x1b[A",   "\x1b[3C",
      "\x1b[s",   "\x1b[u", "\x1b[?7h",   "\x1b[=1h", "\x1b[0;68;\"dir;x\";13p",
      "\x1b[?1m",  // a private mode is no colour
  };
  for (const char* sequence : sequences) {
    SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
    Screen().Reset();
    Paint({1, 5}, "keep", 0x07);
    PlaceCursor({3, 5});
    // A colour is set first, so that the X written afterwards also shows whether the sequence
    // changed the attribute.
    Console("\x1b[32m");
    Console(sequence);
    EXPECT_EQ((Place{3, 5}), CursorPlace());
    EXPECT_EQ("keep", Row(5));
    Console("X");
    EXPECT_EQ("keXp", Row(5));
    EXPECT_EQ(0x02, CellAt({3, 5}).attribute);
  }
}

TEST_F(TextScreenTest, AnEscapeWithoutABracketIsShownAsItsGlyph) {
  PlaceCursor({1, 1});
  // The second ESC is shown once a third follows it, and the third opens the sequence, so X lands
  // in the fourth cell. The literal is split because the D would otherwise be read as a hex digit.
  Console(
      "\x1b"
      "D\x1b\x1b[31mX");
  EXPECT_EQ(
      "\x1b"
      "D\x1bX",
      Row(1));
  EXPECT_EQ(0x04, CellAt({4, 1}).attribute);
}

TEST_F(TextScreenTest, OnlyConsoleOutputReachesStandardOutput) {
  PlaceCursor({80, 25});
  Screen().WriteTeletype('t');
  Screen().WriteCellAtCursor({'c', 0x1E});
  Screen().ScrollUp({0, 0, 79, 24}, 1, 0x07);
  Screen().ScrollUp({0, 0, 79, 24}, 0, 0x07);
  Screen().MoveCursor({3, 3});
  EXPECT_EQ("", output_);

  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  // The copy is exact even for bytes that show nothing; unlike the window writer, this path sends
  // FFh as it is.
  Console(every);
  EXPECT_EQ(every, output_);
}

TEST_F(TextScreenTest, TeletypeKeepsTheCellsAttributeAndAdvances) {
  Paint({80, 25}, "x", 0x4E);
  Paint({1, 25}, "prompt", 0x07);
  PlaceCursor({80, 25});
  // The character takes the colour of the cell it replaces, not the current 0x07, and the scroll
  // after the wrap fills the new row with that same colour.
  Screen().WriteTeletype('t');
  EXPECT_EQ((Place{1, 25}), CursorPlace());  // wrapped and scrolled
  EXPECT_EQ((ScreenCell{'t', 0x4E}), CellAt({80, 24}));
  EXPECT_EQ("prompt", Row(24).substr(0, 6));
  EXPECT_EQ((ScreenCell{' ', 0x4E}), CellAt({1, 25}));
}

TEST_F(TextScreenTest, ScrollUpMovesOnlyTheRectangleOnTheScreen) {
  for (int row = 1; row <= 25; ++row)
    Paint({1, row}, std::string(80, static_cast<char>('a' + row - 1)), 0x07);
  PlaceCursor({40, 12});
  Screen().ScrollUp({2, 1, 4, 3}, 1, 0x30);  // columns 3 to 5, rows 2 to 4
  EXPECT_EQ("aaaaaaaaaa", Row(1).substr(0, 10));
  EXPECT_EQ("bbcccbbbbb", Row(2).substr(0, 10));
  EXPECT_EQ("ccdddccccc", Row(3).substr(0, 10));
  EXPECT_EQ("dd   ddddd", Row(4).substr(0, 10));
  EXPECT_EQ(0x30, CellAt({5, 4}).attribute);
  EXPECT_EQ(0x07, CellAt({6, 4}).attribute);
  EXPECT_EQ((Place{40, 12}), CursorPlace());

  // Cut to the screen, the rectangle covers columns 76 to 80 of rows 24 and 25. A count of 0
  // blanks all of it instead of moving rows.
  Screen().ScrollUp({75, 23, 255, 255}, 0, 0x12);  // reaches off the screen
  EXPECT_EQ(std::string(80, 'w'), Row(23));
  EXPECT_EQ(std::string(75, 'x'), Row(24));
  EXPECT_EQ((ScreenCell{' ', 0x12}), CellAt({80, 25}));
  Screen().ScrollUp({10, 10, 5, 5}, 0, 0x12);  // no rectangle: nothing changes
  EXPECT_EQ(std::string(80, 'j'), Row(10));
}

TEST_F(TextScreenTest, MoveCursorStaysOnTheScreen) {
  // Row and column are limited separately, to 0 to 24 and 0 to 79.
  Screen().MoveCursor({30, 255});
  EXPECT_EQ((ScreenPosition{24, 79}), Screen().Cursor());
  Screen().MoveCursor({-1, -1});
  EXPECT_EQ((ScreenPosition{0, 0}), Screen().Cursor());
}

}  // namespace
}  // namespace corvanto
