// What the caller's terminal shows of the editor's output, seen through
// libvterm, a terminal emulator of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "post/ArticleEditor.h"
#include "support/TerminalView.h"

namespace corvanto {
namespace {

std::string ScreenOf(const std::string& keys) {
  ArticleEditor editor;
  std::string screen = editor.Start();
  for (const char key : keys) screen += editor.Take(key);
  return screen;
}

// What a terminal shows: a backspace at a line's start puts the cursor at
// the end of the line above, on its own row, and what follows is typed
// there; rows it leaves are cleared.
TEST(ArticleEditing, GoingBackIntoTheLineAboveKeepsTheScreenRight) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> rows;  // the last rows with text, in order
  };
  const Case cases[] = {
      {"one line up", "News\rOne\rTwo\r\b!", {" 1: One", " 2: Two!"}},
      {"two lines up", "News\rOne\rTwo\r\b\b\b\b\bn", {" 1: Onen"}},
      {"up after a wrap",
       "News\r" + std::string(60, 'x') + " abcdefg\r\b\b\bZ",
       {" 1: " + std::string(60, 'x'), " 2: abcdeZ"}},
      {"after a listing: the line is shown anew below it",
       "News\rOne\r/L\r\b!",
       {" 1: One", "", " 1: One!"}},
      {"up twice after a listing: the first climb used the one row kept",
       "News\rOne\r/L\rTwo\r\b\b\b\b\b!",
       {" 1: One", "", " 1: One!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalView terminal;
    terminal.ShowDisplayFile(ScreenOf(c.keys));
    int last = 25;
    while (last > 1 && terminal.RowText(last).empty()) --last;
    ASSERT_GE(last, static_cast<int>(c.rows.size()));
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(c.rows[row], terminal.RowText(last - static_cast<int>(c.rows.size() - 1 - row)));
    }
  }
}

}  // namespace
}  // namespace corvanto
