/*
 * Compares what ShowHelpScreen prints with a fixed copy of the screen, then checks the layout
 * separately: the line lengths, the column where the switches start and the one where their
 * descriptions start. The output is caught in a string by redirecting the console, so both tests
 * see the exact bytes, line ends included.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/HelpScreen.h"
#include "platform/Console.h"

namespace corvanto {
namespace {

const char kHelpScreen[] =
    "\r\n"
    "Corvanto [Number of messages to retain] [Switches]\r\n"
    "\r\n"
    "Corvanto Switches: /NOPOST              - Dont post Name and Date on news\r\n"
    "                   /NOENTER             - Remove enter continue at end\r\n"
    "                   /NOABORT             - Cannot abort news presentation\r\n"
    "                   /ANSI                - Write ANS outfile only\r\n"
    "                   /ASCII               - Write ASC outfile only\r\n"
    "                   /ENTERALL            - Prompt enter after each news article\r\n"
    "                   /NOKILL              - Do not kill questionnaire answer file\r\n"
    "                   /ALTERNATE(filename) - Use another file prefix besides NEWS\r\n"
    "                   /TXTFILES(directory) - Set Textfiles directory for output\r\n"
    "                   /FOREGROUND(0-7)     - Use another foreground color\r\n"
    "                   /BACKGROUND(0-7)     - Use another background color\r\n"
    "                   /SUBJECT(0-7)        - Use another subject color\r\n"
    "                   /BORDER(0-7)         - Use another border color\r\n";

std::string CapturedHelpScreen() {
  std::string captured;
  UseStandardOutput(&captured);
  ShowHelpScreen();
  // Has to come before the return, because the console was given a pointer to a local string.
  UseStandardOutput(nullptr);
  return captured;
}

TEST(ShowHelpScreen, ShowsTheSixteenTextsByteForByte) {
  EXPECT_EQ(std::string(kHelpScreen), CapturedHelpScreen());
}

TEST(ShowHelpScreen, KeepsTheLineLengthsAndTheSwitchColumns) {
  const std::size_t lengths[] = {0, 50, 0, 73, 70, 72, 64, 64, 78, 79, 78, 76, 70, 70, 67, 66};
  const std::string shown = CapturedHelpScreen();
  std::size_t start = 0;
  for (std::size_t line = 0; line < std::size(lengths); ++line) {
    SCOPED_TRACE(line + 1);
    // The first line is empty, so end is 0 and start moves to 2; the second holds 50 bytes, which
    // gives end 52 and start 54.
    const std::size_t end = shown.find("\r\n", start);
    ASSERT_NE(std::string::npos, end);
    const std::string text = shown.substr(start, end - start);
    EXPECT_EQ(lengths[line], text.size());
    if (line >= 3) {
      // The heading is as long as the 19 blanks under it, so the slash falls at offset 19 in these
      // lines.
      EXPECT_EQ(line == 3 ? "Corvanto Switches: " : std::string(19, ' '), text.substr(0, 19));
      EXPECT_EQ('/', text[19]);
      EXPECT_EQ("- ", text.substr(40, 2));  // the description starts at column 41
    }
    start = end + 2;
  }
  // Fails if anything follows the sixteenth line end.
  EXPECT_EQ(shown.size(), start);
}

}  // namespace
}  // namespace corvanto
