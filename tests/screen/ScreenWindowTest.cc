/*
 * Checks the window writer against the cells of the local screen, its cursor and the bytes that
 * reach standard output. A test paints cells directly, places the cursor, shows a text and
 * compares what changed. Places are 1-based with the column first, while the window holds 0-based
 * edges. The fixture gives its tests a reset screen, the full 80 by 25 window and an empty
 * capture, and a test of a smaller window sets that first. Painting puts the cursor back where it
 * was, so it never counts as placing it.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/ScreenTestSupport.h"
#include "screen/ScreenWindow.h"

namespace corvanto {
namespace {

using ScreenWindowTest = LocalScreenTest;

// Compares edge by edge, so that a failure names the edge that differs.
void ExpectWindow(const ScreenWindow& expected, const ScreenWindow& actual) {
  EXPECT_EQ(expected.left, actual.left);
  EXPECT_EQ(expected.top, actual.top);
  EXPECT_EQ(expected.right, actual.right);
  EXPECT_EQ(expected.bottom, actual.bottom);
}

TEST(SetWindow, KeepsTheLowByteOfEachArgumentLessOne) {
  ExpectWindow({0, 0, 79, 23}, ScreenWindow{});  // before the first SetWindow
  struct Case {
    int left, top, right, bottom;
    ScreenWindow expected;
  };
  // Each edge is the argument less one, cut to its low byte: 256 gives 255, 257 gives 256 and so
  // 0, and -1 gives -2 and so 254.
  const Case cases[] = {
      {1, 1, 80, 25, {0, 0, 79, 24}},  // the door's window: the whole screen
      {11, 3, 20, 5, {10, 2, 19, 4}},
      {0, 256, 257, -1, {255, 255, 0, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    SetWindow(c.left, c.top, c.right, c.bottom);
    ExpectWindow(c.expected, CurrentWindow());
  }
  // This test runs without the fixture, so it has to put the shared window back itself.
  CurrentWindow() = ScreenWindow{};
}

TEST_F(ScreenWindowTest, AnEmptyTextShowsNothingAndReportsTheCursor) {
  EXPECT_EQ((Place{1, 25}), Show(""));  // where the prompt stood
  PlaceCursor({7, 3});
  EXPECT_EQ((Place{7, 3}), Show(""));
  EXPECT_EQ("", output_);
}

TEST_F(ScreenWindowTest, TabMovesToTheNextMultipleOfEightAndNeverWraps) {
  struct Case {
    int from, to;
  };
  // The stops lie at columns 1, 9, 17 and so on up to 73. From 72 the next one is 73; from 73 it
  // would be 81, off the row, so the cursor is held at column 80.
  const Case cases[] = {{1, 9},   {8, 9},   {9, 17},  {72, 73}, {73, 80}, {74, 80},
                        {75, 80}, {76, 80}, {77, 80}, {78, 80}, {79, 80}, {80, 80}};
  Paint({1, 5}, std::string(80, 'x'), 0x1E);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    PlaceCursor({c.from, 5});
    EXPECT_EQ((Place{c.to, 5}), Show("\t"));
  }
  // A tab moves only the cursor: the cells it passes keep their characters and colour.
  EXPECT_EQ(std::string(80, 'x'), Row(5));
  EXPECT_EQ(0x1E, CellAt({80, 5}).attribute);
  EXPECT_EQ("", output_);
}

TEST_F(ScreenWindowTest, BackspaceErasesTheCellBeforeTheCursor) {
  struct Case {
    Place from, to;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}},   // the window's top left corner erases itself
      {{1, 5}, {80, 4}},  // back to the end of the row above
      {{10, 5}, {9, 5}},  // one column left
      {{80, 25}, {79, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.column << "," << c.from.row);
    Screen().Reset();
    Paint(c.from, "y", 0x1F);
    // The target is painted last, because in the corner case both places are the same cell, which
    // must then hold 0x4E for the check below.
    Paint(c.to, "x", 0x4E);
    PlaceCursor(c.from);
    EXPECT_EQ(c.to, Show("\b"));
    EXPECT_EQ((ScreenCell{' ', 0x4E}), CellAt(c.to));  // blanked, in its own colour
    if (c.from != c.to) {
      EXPECT_EQ((ScreenCell{'y', 0x1F}), CellAt(c.from));
    }
  }
  EXPECT_EQ("", output_);
}

TEST_F(ScreenWindowTest, FormFeedBlanksTheWindowInTheAttributeUnderTheCursor) {
  for (int row = 1; row <= 25; ++row) Paint({1, row}, std::string(80, 'x'), 0x07);
  // A single cell gets its own colour, so the 0x4F found in every cell afterwards can only come
  // from the cursor's place.
  Paint({30, 12}, "x", 0x4F);
  PlaceCursor({30, 12});
  EXPECT_EQ((Place{1, 1}), Show("\f"));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ((ScreenCell{' ', 0x4F}), CellAt({column, row})) << column << "," << row;
    }
  }
  EXPECT_EQ("", output_);
}

TEST_F(ScreenWindowTest, FormFeedInASmallWindowLeavesTheRestOfTheScreen) {
  SetWindow(11, 3, 20, 5);
  for (int row = 1; row <= 25; ++row) Paint({1, row}, std::string(80, 'x'), 0x07);
  Paint({15, 4}, "x", 0x2A);
  PlaceCursor({15, 4});
  EXPECT_EQ((Place{11, 3}), Show("\f"));
  // The window covers columns 11 to 20, which leaves ten characters on its left and sixty on its
  // right.
  const std::string blanked = std::string(10, 'x') + std::string(10, ' ') + std::string(60, 'x');
  EXPECT_EQ(std::string(80, 'x'), Row(2));
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(blanked, Row(row)) << row;
  EXPECT_EQ(std::string(80, 'x'), Row(6));
  EXPECT_EQ(0x2A, CellAt({20, 5}).attribute);
  EXPECT_EQ(0x07, CellAt({21, 5}).attribute);
}

TEST_F(ScreenWindowTest, ByteFFIsShownAsABlank) {
  Paint({5, 9}, "x", 0x07);
  PlaceCursor({5, 9});
  EXPECT_EQ((Place{6, 9}), Show("\xff"));
  EXPECT_EQ((ScreenCell{' ', 0x07}), CellAt({5, 9}));
  EXPECT_EQ(" ", output_);  // never FFh, which would take a key instead
}

TEST_F(ScreenWindowTest, LineEndAndResetMoveToColumnOneOfTheNextRow) {
  const Text lineEndAndReset = "\r\n\x1b[0m";
  Paint({1, 25}, "prompt", 0x07);
  // From the bottom row the line feed moves the text up instead of the cursor down, and the colour
  // sequence takes no column.
  PlaceCursor({7, 25});
  EXPECT_EQ((Place{1, 25}), Show(lineEndAndReset));  // the console scrolls at row 25
  EXPECT_EQ("prompt", Row(24));
  EXPECT_EQ("", Row(25));

  PlaceCursor({7, 10});
  EXPECT_EQ((Place{1, 11}), Show(lineEndAndReset));
  EXPECT_EQ("\r\n\x1b[0m\r\n\x1b[0m", output_);
}

TEST_F(ScreenWindowTest, EightyBytesFromColumnOneEndAtColumnOneOfTheNextRow) {
  const std::string eighty = std::string(40, 'a') + std::string(40, 'b');
  PlaceCursor({1, 10});
  EXPECT_EQ((Place{1, 11}), Show(eighty));
  EXPECT_EQ(eighty, Row(10));

  // The wrap comes with the 80th byte itself, not with a byte after it, so a full line on row 25
  // scrolls the screen at once.
  PlaceCursor({1, 25});
  EXPECT_EQ((Place{1, 25}), Show(eighty));
  EXPECT_EQ(eighty, Row(9));  // both moved up with the scroll
  EXPECT_EQ(eighty, Row(24));
  EXPECT_EQ("", Row(25));
  // The wrap adds no line end of its own to the output.
  EXPECT_EQ(eighty + eighty, output_);
}

TEST_F(ScreenWindowTest, ASmallWindowWrapsAtItsRightEdge) {
  SetWindow(11, 3, 20, 5);
  PlaceCursor({20, 3});
  // The wrap leads to the window's left edge, column 11, and not to column 1 of the screen.
  EXPECT_EQ((Place{11, 4}), Show("z"));
  EXPECT_EQ((ScreenCell{'z', 0x07}), CellAt({20, 3}));
  EXPECT_EQ("", Row(4));
}

TEST_F(ScreenWindowTest, ASmallWindowScrollsAtItsBottomRow) {
  SetWindow(11, 3, 20, 5);
  // Each row holds its own digit inside the window and dots on both sides: the digits tell which
  // row moved, and the dots that nothing beside the window did.
  for (int row = 2; row <= 6; ++row) {
    Paint({1, row}, std::string(10, '.') + std::string(10, static_cast<char>('0' + row)) + "..",
          0x07);
  }
  Paint({15, 5}, "5", 0x5A);  // the cell under the cursor gives the new row's colour
  PlaceCursor({15, 5});
  // A line feed alone keeps column 15. The window's top row is lost, the two rows below it move
  // up, and row 5 is filled with blanks in 0x5A.
  EXPECT_EQ((Place{15, 5}), Show("\n"));
  EXPECT_EQ(
      ".........."
      "2222222222"
      "..",
      Row(2));
  EXPECT_EQ(
      ".........."
      "4444444444"
      "..",
      Row(3));
  EXPECT_EQ(
      ".........."
      "5555555555"
      "..",
      Row(4));
  EXPECT_EQ(
      ".........."
      "          "
      "..",
      Row(5));
  EXPECT_EQ(
      ".........."
      "6666666666"
      "..",
      Row(6));
  EXPECT_EQ(0x5A, CellAt({15, 4}).attribute);  // moved up with its row
  for (int column = 11; column <= 20; ++column) {
    EXPECT_EQ(0x5A, CellAt({column, 5}).attribute) << column;
  }
  EXPECT_EQ(0x07, CellAt({10, 5}).attribute);
  EXPECT_EQ(0x07, CellAt({21, 5}).attribute);
  EXPECT_EQ("\n", output_);
}

TEST_F(ScreenWindowTest, ASmallWindowWrapsAndScrollsAtItsLastCell) {
  SetWindow(11, 3, 20, 5);
  Paint({11, 3}, "3333333333", 0x07);
  Paint({11, 4}, "4444444444", 0x07);
  Paint({11, 5}, "555555555", 0x07);
  // The nine 5s leave column 20 free. The character fills it first and the scroll follows, so it
  // moves up to row 4 together with its row.
  PlaceCursor({20, 5});
  EXPECT_EQ((Place{11, 5}), Show("!"));
  EXPECT_EQ(std::string(10, ' ') + "4444444444", Row(3));
  EXPECT_EQ(std::string(10, ' ') + "555555555!", Row(4));
  EXPECT_EQ("", Row(5));
}

TEST_F(ScreenWindowTest, ColourSequencesSetTheAttributeOfWrittenCells) {
  PlaceCursor({1, 1});
  // The high digit of an attribute is the background and the low digit the foreground: 44 gives 1,
  // and 33 with the bright bit gives 6 + 8 = 0x0E, together 0x1E.
  Show("\x1b[1;44;33mA");
  Show("\x1b[0mB");
  Show("\x1b[35mC");
  EXPECT_EQ("ABC", Row(1));
  EXPECT_EQ(0x1E, CellAt({1, 1}).attribute);  // bright yellow on blue
  EXPECT_EQ(0x07, CellAt({2, 1}).attribute);
  EXPECT_EQ(0x05, CellAt({3, 1}).attribute);
  EXPECT_EQ((Place{4, 1}), CursorPlace());
}

TEST_F(ScreenWindowTest, StandardOutputGetsExactlyTheConsoleBytes) {
  PlaceCursor({1, 3});
  // The tab takes B to column 9 and the backspace returns there, so C replaces it. Tab, backspace
  // and form feed act on the screen alone, which is why the expected output lacks them and has a
  // blank for FFh.
  ShowLocal("A\tB\bC");
  ShowLocal(
      "\f\xff"
      "D\x1b[31mE\a\r\n");
  EXPECT_EQ("ABC D\x1b[31mE\a\r\n", output_);
  EXPECT_EQ(" DE", Row(1));
  EXPECT_EQ((Place{1, 2}), CursorPlace());
}

TEST_F(ScreenWindowTest, ShowLocalLeavesTheCursorWhereTheTextEnded) {
  PlaceCursor({1, 12});
  // Nine characters are visible, and the two colour sequences around them count for no column.
  ShowLocal("\x1b[32mRetain 5 \x1b[35m");
  EXPECT_EQ((Place{10, 12}), CursorPlace());
  ShowLocal("");
  EXPECT_EQ((Place{10, 12}), CursorPlace());
}

// The door's texts of a full run, from the prompt row: a line end, the banner
// and the status row, each in its colour.
TEST_F(ScreenWindowTest, ShowsTheDoorRunInItsColours) {
  // The run starts on row 25 and has three line ends, each of which scrolls: the banner ends on
  // row 23 and the status row on row 24. The five texts without a sequence keep the colour set at
  // the end of the "Retain 5 " text.
  const char* texts[] = {
      "\r\n\x1b[0m",
      "\x1b[32mCorvanto v1.00 Release by Marbelthorn - test\x1b[0m\r\n",
      "\x1b[32mRetain 5 \x1b[35m",
      "Reading ",
      "Comp_Ansi ",
      "Comp_Ascii ",
      "Writing_Ansi ",
      "Writing_AscII ",
      "\x1b[31mDone\x1b[0m\r\n",
  };
  std::string sent;
  for (const char* text : texts) {
    ShowLocal(text);
    sent += text;
  }
  EXPECT_EQ(sent, output_);
  EXPECT_EQ("", Row(22));
  EXPECT_EQ("Corvanto v1.00 Release by Marbelthorn - test", Row(23));
  const std::string status =
      "Retain 5 Reading Comp_Ansi Comp_Ascii Writing_Ansi Writing_AscII Done";
  EXPECT_EQ(status, Row(24));
  EXPECT_EQ(69u, status.size());
  EXPECT_EQ(0x02, CellAt({1, 23}).attribute);
  for (int column = 1; column <= 69; ++column) {
    // Nine cells are green, the next 56 magenta up to the blank at column 65, and the four of
    // "Done" red.
    const std::uint8_t expected = column <= 9 ? 0x02 : column <= 65 ? 0x05 : 0x04;
    EXPECT_EQ(expected, CellAt({column, 24}).attribute) << column;
  }
  EXPECT_EQ((Place{1, 25}), CursorPlace());
  EXPECT_EQ(0x07, Screen().Attribute());
}

TEST_F(ScreenWindowTest, DeleteAndInsertShiftTheRowUpToTheWindowsRightEdge) {
  SetWindow(11, 3, 20, 5);
  // The twelve letters fill columns 11 to 22, so K and L lie outside the window and must stay
  // where they are.
  Paint({11, 4}, "ABCDEFGHIJKL", 0x07);
  Paint({20, 4}, "J", 0x3B);
  PlaceCursor({13, 4});
  // C is removed and D to J move one cell left; the freed cell at column 20 turns blank but keeps
  // its colour.
  DeleteWindowChar();
  EXPECT_EQ(std::string(10, ' ') + "ABDEFGHIJ KL", Row(4));
  EXPECT_EQ(0x3B, CellAt({19, 4}).attribute);  // J moved with its colour
  EXPECT_EQ((ScreenCell{' ', 0x3B}), CellAt({20, 4}));
  EXPECT_EQ((Place{13, 4}), CursorPlace());

  Paint({13, 4}, "D", 0x1E);
  // D to J go back to columns 14 to 20, and the blank that stood at column 20 is dropped.
  InsertWindowChar();
  EXPECT_EQ(std::string(10, ' ') + "AB DEFGHIJKL", Row(4));
  EXPECT_EQ((ScreenCell{' ', 0x1E}), CellAt({13, 4}));  // blank in its own colour
  EXPECT_EQ((ScreenCell{'D', 0x1E}), CellAt({14, 4}));
  EXPECT_EQ((Place{13, 4}), CursorPlace());

  PlaceCursor({20, 4});
  InsertWindowChar();  // at the right edge the character is only dropped
  EXPECT_EQ(std::string(10, ' ') + "AB DEFGHI KL", Row(4));
  EXPECT_EQ("", output_);
}

TEST_F(ScreenWindowTest, WriteWindowCharShowsOnlyTheFirstByte) {
  PlaceCursor({1, 2});
  Place place;
  WriteWindowChar("xyz", place.column, place.row);
  EXPECT_EQ((Place{2, 2}), place);
  WriteWindowChar("", place.column, place.row);
  EXPECT_EQ((Place{2, 2}), place);
  EXPECT_EQ("x", Row(2));
  EXPECT_EQ("x", output_);
}

}  // namespace
}  // namespace corvanto
