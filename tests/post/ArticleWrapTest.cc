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

// The last line the door keeps does not wrap: a key past its limit rings
// the bell and the line keeps what it holds, the word being typed with it,
// where a wrap would carry that word onto a line that is never kept.
TEST(ArticleEditor, TheLastLineRingsTheBellInsteadOfWrapping) {
  const std::size_t limit = ArticleEditor::kLineLimit;
  const std::string full = std::string(limit - 6, 'y') + " abcde";
  ArticleEditor editor;
  (void)editor.Start();
  for (const char key : std::string("News\r")) (void)editor.Take(key);
  for (std::size_t line = 1; line < ArticleEditor::kBodyLineLimit; ++line) {
    for (const char key : std::string("x\r")) (void)editor.Take(key);
  }
  for (const char key : full) (void)editor.Take(key);
  EXPECT_EQ("\a", editor.Take('f'));
  EXPECT_EQ("\a", editor.Take('g'));
  for (const char key : std::string("\r/S\r")) (void)editor.Take(key);
  ASSERT_EQ(EditorOutcome::Saved, editor.outcome());
  EXPECT_TRUE(editor.AnswerFile().ends_with("x\r\n" + full + "\r\n")) << editor.AnswerFile();
}

}  // namespace
}  // namespace corvanto
