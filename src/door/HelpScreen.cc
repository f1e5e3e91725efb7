/*
 * Shows the door's usage summary on the local screen from a fixed table of lines, passed on one by
 * one in table order.
 */
#include "door/HelpScreen.h"

#include "screen/ScreenWindow.h"

namespace corvanto {

// The longest switches, such as /ALTERNATE(filename), take 20 of the 21 characters, leaving one
// blank; a longer one would push its description out of line.
void ShowHelpScreen() {
  // Each switch line: a 19-character lead, the switch padded to 21, and its
  // description from column 41.
  static const char* const kHelpTexts[] = {
      "\r\n",
      "Corvanto [Number of messages to retain] [Switches]\r\n",
      "\r\n",
      "Corvanto Switches: /NOPOST              - Dont post Name and Date on news\r\n",
      "                   /NOENTER             - Remove enter continue at end\r\n",
      "                   /NOABORT             - Cannot abort news presentation\r\n",
      "                   /ANSI                - Write ANS outfile only\r\n",
      "                   /ASCII               - Write ASC outfile only\r\n",
      "                   /ENTERALL            - Prompt enter after each news article\r\n",
      "                   /NOKILL              - Do not kill questionnaire answer file\r\n",
      "                   /ALTERNATE(filename) - Use another file prefix besides NEWS\r\n",
      "                   /TXTFILES(directory) - Set Textfiles directory for output\r\n",
      "                   /FOREGROUND(0-7)     - Use another foreground color\r\n",
      "                   /BACKGROUND(0-7)     - Use another background color\r\n",
      "                   /SUBJECT(0-7)        - Use another subject color\r\n",
      "                   /BORDER(0-7)         - Use another border color\r\n",
  };
  // The loop takes its length from the table, and each entry brings its own CR LF, so an added
  // line needs both characters at its end.
  for (const char* text : kHelpTexts) ShowLocal(text);
}

}  // namespace corvanto
