/*
 * Checks the admin tool's screen model, first cell by cell against a terminal emulator given the
 * same bytes, then against rows and coloured text written out by hand. The first test runs a table
 * of byte streams through both sides, with a new screen and view for each case. The others fill
 * one CallerScreen and read it back by row or through TerminalText.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/AdminSamples.h"
#include "screen/CallerScreen.h"
#include "support/TempDir.h"
#include "support/TerminalView.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* name) {
  return ReadBytes(fs::path(CORVANTO_FIXTURES) / "worked-example" / "after" / name);
}

std::string Esc(const std::string& sequence) { return "\x1B[" + sequence; }

// The screen of the admin tool against a real terminal emulator fed the same
// bytes: every cell's character, colours and boldness agree.
TEST(AdminScreen, ShowsWhatATerminalShows) {
  const std::string box60 =
      Joined({{"\x0C" + Esc("1;32m") + "Title", ""},
              AsciiArticle(std::string(60, 'S'), {std::string(70, 'b')}, "John")});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"the worked example", Fixture("NEWS.ANS")},
      {"its ASCII bulletin", Fixture("NEWS.ASC")},
      {"rows longer than the screen", box60},
      {"the pause that rubs itself out",
       Esc("1;44;33m") + "border" + Esc("0;1;37m") + kEnterPause + "after\r\n"},
      {"cursor moves and erasing", "abc\r\ndef" + Esc("5;10H") + "X" + Esc("2A") + "Y" + Esc("3D") +
                                       "Z" + Esc("C") + "W" + "\r\n\r\n" + Esc("44m") + "tail" +
                                       Esc("K") + "U" + Esc("0m")},
      {"tabs, resets inside a sequence", "a\tb\tc\r\n" + Esc("31m") + "red" + Esc("0m") + "n" +
                                             Esc("1;;34m") + "x" + Esc("22m") + "y" +
                                             Esc("39;49m") + "z\r\n"},
      {"exactly 80 columns, then a line end", std::string(80, '=') + "\r\n" + "next\r\n"},
      {"CP437 glyphs and a lone LF", "\xB0\xB1\xB2\xDB\x7F\xE1\nbelow\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerScreen screen;
    screen.Show(c.bytes);
    TerminalView view;
    view.ShowDisplayFile(c.bytes);
    // CallerScreen keeps rows that would scroll off a terminal, so row numbers on the two sides
    // match only while the emulator has not scrolled.
    ASSERT_EQ(0, view.ScrolledRows());
    for (int row = 1; row <= CallerScreen::kPageRows; ++row) {
      for (int column = 1; column <= CallerScreen::kColumns; ++column) {
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
        const TerminalCell expected = view.Cell(row, column);
        // The emulator counts rows and columns from 1, CallerScreen from 0: row 1, column 1 is
        // compared with Cell(0, 0).
        const CallerCell cell = screen.Cell(row - 1, column - 1);
        ASSERT_EQ(static_cast<std::uint32_t>(expected.character),
                  static_cast<std::uint32_t>(Cp437Glyph(cell.character)));
        // Foreground and boldness do not show on a blank with the default background, so they may
        // differ there. A blank on a coloured background is still compared in full.
        if (expected.character == U' ' && expected.background == kDefaultColour) continue;
        // The emulator's default colour has no counterpart in the model: it must match 7 as
        // foreground and 0 as background.
        ASSERT_EQ(expected.foreground == kDefaultColour ? 7 : expected.foreground, cell.foreground);
        ASSERT_EQ(expected.background == kDefaultColour ? 0 : expected.background, cell.background);
        ASSERT_EQ(expected.bold, cell.bold);
      }
    }
  }
}

TEST(AdminScreen, KeepsEveryRowAndActsOnTheHostsControlBytes) {
  CallerScreen screen;
  std::string bytes = "before the clear\r\n\x0C";
  for (int row = 1; row <= 40; ++row) bytes += "row " + std::to_string(row) + "\r\n";
  // ESC [s and ESC [u save and restore the cursor, as the PC's ANSI driver has them.
  bytes += "ab" + Esc("s") + "\r\n" + Esc("u") + "c\r\n";
  // The literal is split after \x1A because a hex escape takes in every hex digit that follows,
  // and "after" begins with two.
  bytes +=
      "Press [Enter] to Continue: \x01\x02\x05\x1A"
      "after the end mark";
  screen.Show(bytes);
  // 40 numbered rows, the "abc" row and the prompt row make 42; the row written before the form
  // feed is gone.
  EXPECT_EQ(42, screen.Rows());
  EXPECT_EQ("row 1", screen.RowText(0));
  EXPECT_EQ("row 40", screen.RowText(39));
  EXPECT_EQ("abc", screen.RowText(40));
  EXPECT_EQ("Press [Enter] to Continue:", screen.RowText(41));
  EXPECT_EQ(1, screen.Waits());
}

TEST(TerminalText, ColoursEachRunAndResetsAtTheRowsEnd) {
  CallerScreen screen;
  // Code 36 changes the foreground alone, so the second run must still come out bold on 44. The
  // blanks after the reset are not in the expected text.
  screen.Show("  " + Esc("1;44;33m") + "\xDA\xC4" + Esc("36m") + "ab" + Esc("0m") +
              "  \r\nplain\r\n");
  EXPECT_EQ(
      "  \x1B[0;1;33;44m\xE2\x94\x8C\xE2\x94\x80\x1B[0;1;36;44mab\x1B[0m\n"
      "plain\n",
      TerminalText(screen));
}

// The bulletin's subject is bold white on the box's blue: the preview names
// the white, not the terminal's own foreground made bold.
TEST(TerminalText, NamesTheForegroundOfABoldRun) {
  CallerScreen screen;
  screen.Show(Esc("1;44;33m") + "\xB3" + Esc("37m") + "Net meeting" + Esc("0m") + "\r\n");
  EXPECT_EQ("\x1B[0;1;33;44m\xE2\x94\x82\x1B[0;1;37;44mNet meeting\x1B[0m\n", TerminalText(screen));
}

}  // namespace
}  // namespace corvanto
