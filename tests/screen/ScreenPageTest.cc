#include <gtest/gtest.h>

#include <string>

#include "screen/ScreenPage.h"

namespace corvanto {
namespace {

std::string Rows(int count, const std::string& row) {
  std::string text;
  for (int index = 0; index < count; ++index) text += row;
  return text;
}

// A page of 25 rows holds 24 rows of text: the byte that would go on the
// prompt row, or scroll, is the first that does not fit.
TEST(ScreenPage, FillsAtTheRowAboveTheLast) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t fits;
  };
  const std::string row = "\x1B[1;33mrow\x1B[0m\r\n";
  const std::string full(80, 'w');
  const Case cases[] = {
      {"24 rows and the next", Rows(24, row) + "next", 24 * row.size()},
      {"80 columns and a line end take one row", Rows(24, full + "\r\n") + "x",
       24 * (full.size() + 2)},
      {"81 columns take two", Rows(12, full + "w\r\n") + "x", 12 * (full.size() + 3)},
      // The character after column 80 of row 24 would wrap onto the prompt row.
      {"a wrap onto the last row", Rows(23, row) + full + "w", 23 * row.size() + full.size()},
      {"a clear starts the page anew", Rows(20, row) + "\x1B[2J" + Rows(24, row) + "x",
       20 * row.size() + 4 + 24 * row.size()},
      {"cursor up gives rows back", Rows(30, "r\n\x1B[A") + "x", 30 * 5 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenPage page(25);
    EXPECT_EQ(c.fits, page.Take(c.text));
  }
}

TEST(ScreenPage, KeepsTheColoursInForceAndStartsAgainAfterAPause) {
  ScreenPage page(25);
  (void)page.Take("\x1B[0;1;37mA\x1B[44m\x1B[33mB\r\n");
  EXPECT_EQ("\x1B[0;1;37m\x1B[44m\x1B[33m", page.colours());
  (void)page.Take("\x1B[0mC\x1B[35m");
  EXPECT_EQ("\x1B[35m", page.colours());
  (void)page.Take("\x1B[m");
  EXPECT_EQ("", page.colours());

  (void)page.Take(Rows(30, "line\r\n"));
  EXPECT_TRUE(page.Full());
  EXPECT_TRUE(page.AtRowStart());
  page.Cleared();  // the prompt was erased: its row is the next page's first
  EXPECT_EQ(12u, page.Take(Rows(2, "next\r\n")));
  EXPECT_FALSE(page.Full());
  EXPECT_TRUE(page.Shown());

  ScreenPage never(0);
  const std::string many = Rows(1000, "line\r\n");
  EXPECT_EQ(many.size(), never.Take(many));
}

}  // namespace
}  // namespace corvanto
