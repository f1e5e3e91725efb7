#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

using Lines = std::vector<std::string>;

std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Article {
  std::string subject;
  Lines body;
};

// Reads the new article back out of an ASCII bulletin written with /NOPOST:
// the subject from the frame's top line, the body from the rows under the tab.
Article ArticleOf(const std::string& ascii) {
  const Lines lines = SplitLines(ascii);
  Article article;
  const std::string& top = lines.at(3);
  const std::size_t start = top.find("\xB4  ") + 3;
  article.subject = top.substr(start, top.rfind("  \xC3") - start);
  for (std::size_t index = 5; lines.at(index)[5] == '\xB3'; ++index) {
    const std::string& row = lines[index];
    article.body.push_back(WithoutTrailingBlanks(row.substr(7, row.size() - 8)));
  }
  return article;
}

// How the answer file's lines are read is the answer file's own table. The
// run trims the subject and writes the body only up to its last line that is
// not empty; these rows pin that through the built door.
TEST(AnswerFile, GivesTheSubjectTrimmedAndTheBodyWithoutItsEmptyLastLines) {
  struct Case {
    const char* what;
    std::string answer;
    std::string subject;
    Lines body;
  };
  const Case cases[] = {
      {"CR LF, empty lines at the end", "Subject\r\nBody\r\n\r\n\r\n", "Subject", {"Body"}},
      {"blanks around the subject", "   Subject  \r\nBody\r\n", "Subject", {"Body"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    node.Write("CORVANTO.ASW", c.answer);
    const ProgramResult run = RunDoorIn(node, {"/NOPOST"});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    const Article article = ArticleOf(node.Read("NEWS.ASC"));
    EXPECT_EQ(c.subject, article.subject);
    EXPECT_EQ(c.body, article.body);
  }
}

}  // namespace
}  // namespace corvanto
