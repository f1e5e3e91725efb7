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

TEST(AnswerFile, LinesAreReadAsOtherProgramsWriteThem) {
  struct Case {
    const char* what;
    std::string answer;
    std::string subject;
    Lines body;
  };
  std::string longAnswer = "Many\r\n";
  for (int line = 2; line <= 120; ++line) longAnswer += "line " + std::to_string(line) + "\r\n";
  Lines kept;
  for (int line = 2; line <= 100; ++line) kept.push_back("line " + std::to_string(line));
  const Case cases[] = {
      {"CR LF, empty lines at the end", "Subject\r\nBody\r\n\r\n\r\n", "Subject", {"Body"}},
      {"CR alone", "Subject\rBody\r", "Subject", {"Body"}},
      {"LF alone", "Subject\nBody\n", "Subject", {"Body"}},
      {"LF then CR", "Subject\n\rBody\r\n", "Subject", {"", "Body"}},
      {"no final line end", "Subject\r\nBody", "Subject", {"Body"}},
      {"1Ah ends the file",
       "Subject\r\n\x1A"
       "Body\r\n",
       "Subject",
       {}},
      {"00h is dropped", std::string("Sub\0ject\r\nBo\0dy\r\n", 17), "Subject", {"Body"}},
      {"inner empty line and blanks last",
       "Subject\r\n\r\nBody\r\n   \r\n",
       "Subject",
       {"", "Body", ""}},
      {"blanks around the subject", "   Subject  \r\nBody\r\n", "Subject", {"Body"}},
      {"over 100 lines", longAnswer, "Many", kept},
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

TEST(ArticleBox, ClosesInColumn74UntilATextIsTooLongForIt) {
  struct Case {
    const char* what;
    std::string answer;
    std::string first;
    std::vector<std::size_t>
        lengths;  // ASCII lines 3 to 9: tab, frame, tab, body, gap, poster, bottom
  };
  const Case cases[] = {
      {"empty subject", "\r\nBody\r\n", "JOHN", {21, 74, 74, 74, 74, 74, 74}},
      {"subject of 52",
       std::string(52, 'S') + "\r\nBody\r\n",
       "JOHN",
       {73, 74, 74, 74, 74, 74, 74}},
      {"subject of 53",
       std::string(53, 'S') + "\r\nBody\r\n",
       "JOHN",
       {74, 75, 75, 74, 74, 74, 74}},
      {"subject of 60",
       std::string(60, 'S') + "\r\nBody\r\n",
       "JOHN",
       {81, 82, 82, 74, 74, 74, 74}},
      {"body line of 66",
       "Subject\r\n" + std::string(66, 'B') + "\r\n",
       "JOHN",
       {28, 74, 74, 74, 74, 74, 74}},
      {"body line of 70",
       "Subject\r\n" + std::string(70, 'B') + "\r\n",
       "JOHN",
       {28, 74, 74, 78, 74, 74, 74}},
      {"name of 42", "Subject\r\nBody\r\n", std::string(42, 'N'), {28, 74, 74, 74, 74, 74, 74}},
      {"name of 43", "Subject\r\nBody\r\n", std::string(43, 'N'), {28, 74, 74, 74, 74, 75, 74}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    node.Write("CORVANTO.ASW", c.answer);
    node.Write("DORINFO1.DEF", DropFile(c.first, ""));
    const ProgramResult run = RunDoorIn(node, {});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    const Lines lines = SplitLines(node.Read("NEWS.ASC"));
    std::vector<std::size_t> lengths;
    for (std::size_t index = 2; index <= 8; ++index) lengths.push_back(lines.at(index).size());
    EXPECT_EQ(c.lengths, lengths);
  }
}

}  // namespace
}  // namespace corvanto
