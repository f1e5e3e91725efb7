/*
 * Checks NextDisplayStep, which walks a display text from a position that the caller keeps. Each
 * call adds the bytes meant for the terminal to the caller's string, moves the position past what
 * it took and returns the action the host must carry out, or Terminal when the bytes ran out
 * first. The first test starts afresh for each case, while the second carries position and string
 * from call to call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/HostDisplay.h"

namespace corvanto {
namespace {

TEST(HostDisplay, PassesTheTerminalItsBytesAndStopsWhereTheHostActs) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string terminal;  // what goes to the terminal before the action
    DisplayAction action;
    std::size_t at;  // where the walk stands after it
  };
  // The position counts the acting byte too: ten characters and the \x01 give 11, and the bytes
  // after it wait for the next call.
  const Case cases[] = {
      {"a wait", "Continue: \x01\b \b", "Continue: ", DisplayAction::WaitForKey, 11},
      {"a clear", "\x0C\x1B[1;32mNews", "", DisplayAction::ClearScreen, 1},
      {"the no-abort mark", "ab\x02", "ab", DisplayAction::NoAbort, 3},
      {"the end", "ab\x1A\x01", "ab", DisplayAction::End, 3},
      {"the terminal's own controls", "a\r\n\t\b\x1B[0m", "a\r\n\t\b\x1B[0m",
       DisplayAction::Terminal, 9},
      {"codes that show nothing",
       std::string("a\x05\x07\x00\x1F\xFF"
                   "b",
                   7),
       "a\xFF"
       "b",
       DisplayAction::Terminal, 7},
      {"CP437 text", "\xDA\xC4\xBF", "\xDA\xC4\xBF", DisplayAction::Terminal, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t at = 0;
    std::string terminal;
    EXPECT_EQ(c.action, NextDisplayStep(c.bytes, at, terminal));
    EXPECT_EQ(c.terminal, terminal);
    EXPECT_EQ(c.at, at);
  }
}

TEST(HostDisplay, WalksAWholeBulletinStepByStep) {
  const std::string bytes = "\x0C\x02Head\r\nPress [Enter]: \x01\x02";
  std::size_t at = 0;
  std::string terminal;
  // The last byte is itself an action, so the walk ends with it and no closing Terminal step is
  // recorded.
  std::vector<DisplayAction> actions;
  while (at < bytes.size()) actions.push_back(NextDisplayStep(bytes, at, terminal));
  EXPECT_EQ((std::vector<DisplayAction>{DisplayAction::ClearScreen, DisplayAction::NoAbort,
                                        DisplayAction::WaitForKey, DisplayAction::NoAbort}),
            actions);
  EXPECT_EQ("Head\r\nPress [Enter]: ", terminal);
}

}  // namespace
}  // namespace corvanto
