#include <gtest/gtest.h>

#include <string>

#include "post/ArticleEditor.h"

namespace corvanto {
namespace {

std::string Erased(std::size_t count) {
  std::string erase;
  for (std::size_t byte = 0; byte < count; ++byte) erase += "\b \b";
  return erase;
}

// A full line with several blanks in it wraps at the last one: only the
// word being typed moves down, and only it is erased from the screen.
TEST(ArticleEditor, WrapsAFullLineAtItsLastBlank) {
  const std::size_t limit = ArticleEditor::kLineLimit;
  const std::string head(limit - 8, 'x');
  struct Case {
    const char* name;
    std::string line;   // the full first body line, as typed
    std::string kept;   // what stays on it
    std::string moved;  // the word that moves down, the byte that wrapped included
  };
  const Case cases[] = {
      {"three words", "one two " + std::string(limit - 11, 'c') + " dd",
       "one two " + std::string(limit - 11, 'c'), "ddd"},
      {"several blanks before the last word", head + " y  zzzz", head + " y", "zzzzz"},
      {"a blank in the first column", " " + std::string(limit - 3, 'w') + " v",
       " " + std::string(limit - 3, 'w'), "vv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(limit, c.line.size());
    ArticleEditor editor;
    (void)editor.Start();
    std::string screen;
    for (const char key : "News\r" + c.line) screen = editor.Take(key);
    // The byte past the limit: the word before it moves down with it.
    screen = editor.Take(c.moved.back());
    EXPECT_EQ(Erased(c.moved.size() - 1) + "\r\n 2: " + c.moved, screen);
    for (const char key : std::string("\r/S\r")) (void)editor.Take(key);
    ASSERT_EQ(EditorOutcome::Saved, editor.outcome());
    EXPECT_EQ("News\r\n" + c.kept + "\r\n" + c.moved + "\r\n", editor.AnswerFile());
  }
}

}  // namespace
}  // namespace corvanto
