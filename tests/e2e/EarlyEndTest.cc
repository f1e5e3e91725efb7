#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

std::string HelpScreen() {
  const char* const texts[] = {
      "",
      "Corvanto [Number of messages to retain] [Switches]",
      "",
      "Corvanto Switches: /NOPOST              - Dont post Name and Date on news",
      "                   /NOENTER             - Remove enter continue at end",
      "                   /NOABORT             - Cannot abort news presentation",
      "                   /ANSI                - Write ANS outfile only",
      "                   /ASCII               - Write ASC outfile only",
      "                   /ENTERALL            - Prompt enter after each news article",
      "                   /NOKILL              - Do not kill questionnaire answer file",
      "                   /ALTERNATE(filename) - Use another file prefix besides NEWS",
      "                   /TXTFILES(directory) - Set Textfiles directory for output",
      "                   /FOREGROUND(0-7)     - Use another foreground color",
      "                   /BACKGROUND(0-7)     - Use another background color",
      "                   /SUBJECT(0-7)        - Use another subject color",
      "                   /BORDER(0-7)         - Use another border color",
  };
  std::string screen;
  for (const char* text : texts) screen += std::string(text) + "\r\n";
  return screen;
}

TEST(HelpEnd, ShowsTheHelpScreenAndTouchesNoFile) {
  // Which tails ask for help is the help test's own table; here a tail
  // typed in lower case, and one whose directory would stop a full run.
  const std::vector<std::vector<std::string>> tails = {{"help"}, {"5", "/TXTFILES(C:\\?)"}};
  for (const auto& tail : tails) {
    SCOPED_TRACE(tail.back());
    TempDir node;
    CopyFixture(node, "worked-example/before");
    const std::vector<std::string> before = node.Listing();
    const std::string answer = node.Read("CORVANTO.ASW");
    const ProgramResult run = RunDoorIn(node, tail);
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ(OpeningAndBanner() + HelpScreen(), run.standardOutput);
    EXPECT_EQ(before, node.Listing());
    EXPECT_EQ(answer, node.Read("CORVANTO.ASW"));
  }
}

TEST(EarlyEnd, WithoutAnAnswerFileShowsTheRetainCountAndDone) {
  struct Case {
    std::vector<std::string> tail;
    const char* count;
  };
  // How the tail reads as a number and how a number is written are the
  // settings' and the formatter's own tables; these rows show that the
  // status writes the count that way, without its sign position.
  const Case cases[] = {
      {{}, "5"},
      {{"-2"}, "-2"},
      {{".5"}, ".5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TempDir node;
    node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    node.Write("NEWS.ANS", "x");  // 1 byte, but no probe reaches it without an article
    const ProgramResult run = RunDoorIn(node, c.tail);
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ(OpeningAndBanner() + "\x1B[32mRetain " + c.count + " \x1B[35m\x1B[31mDone\x1B[0m\r\n",
              run.standardOutput);
    EXPECT_EQ((std::vector<std::string>{"DORINFO1.DEF", "NEWS.ANS"}), node.Listing());
  }
}

TEST(EarlyEnd, AnAnswerFileOfOneByteOrOfEmptyLinesHoldsNoArticle) {
  const char* const answers[] = {"", "x", "\r\n\r\n\r\n"};
  for (const char* answer : answers) {
    SCOPED_TRACE(testing::PrintToString(std::string(answer)));
    TempDir node;
    node.Write("CORVANTO.ASW", answer);
    const ProgramResult run = RunDoorIn(node, {"/NOKILL"});
    EXPECT_EQ(0, run.exitStatus);
    const bool read = std::string(answer).size() > 1;
    EXPECT_EQ(OpeningAndBanner() + "\x1B[32mRetain 5 \x1B[35m" + (read ? "Reading " : "") +
                  "\x1B[31mDone\x1B[0m\r\n",
              run.standardOutput);
    // A file of 0 or 1 byte is deleted even with /NOKILL; no bulletin is made.
    EXPECT_EQ(read ? std::vector<std::string>{"CORVANTO.ASW"} : std::vector<std::string>{},
              node.Listing());
  }
}

TEST(BadNumber, StopsBeforeShowingAnythingAndTouchesNothing) {
  struct Case {
    const char* tail;
    const char* output;
  };
  const Case cases[] = {
      {"1E400", "\r\nOverflow in module CORVANTO at address 1200:0010\r\n"},
      {"2.5%", "\r\nType mismatch in module CORVANTO at address 1200:0020\r\n"},
      {"/BORDER(1D999)", "\r\nOverflow in module CORVANTO at address 1200:0010\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    TempDir node;
    CopyFixture(node, "worked-example/before");
    const std::vector<std::string> before = node.Listing();
    const ProgramResult run = RunDoorIn(node, {c.tail});
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_EQ(c.output, run.standardOutput);
    EXPECT_EQ(before, node.Listing());
  }
}

}  // namespace
}  // namespace corvanto
