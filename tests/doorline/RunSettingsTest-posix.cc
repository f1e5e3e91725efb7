/*
 * Checks the POSIX path from program arguments to settings: the arguments are remembered as a main
 * function would receive them, read back as one upper-cased tail, and passed to BuildRunSettings
 * or HelpRequested. The remembered arguments outlive a single call, so the tests go through
 * TailOf, which sets them, reads the tail and then sets them back to the program name alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorline/CommandLine.h"
#include "doorline/RunSettings.h"
#include "platform/CommandTail.h"

namespace corvanto {
namespace {

const Text kEnterPrompt = "   Press [Enter] after each entry";
const Text kEntryPause = "<\xD9\x01\x08 \x08\x08 \x08";

// On POSIX the tail is made of the program's arguments; a Windows door reads
// the raw command line instead, which the end-to-end tests hand it.

// Runs the program's argument handling over `arguments` and gives the tail
// as the door reads it.
Text TailOf(std::vector<std::string> arguments) {
  // The pointers lead straight into the strings, so the program name and the arguments must live
  // as long as argv is in use.
  std::vector<char*> argv;
  std::string program = "corvanto";
  argv.push_back(program.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  RememberProgramArguments(static_cast<int>(argv.size()), argv.data());
  const Text tail = ReadCommandTail();
  // A count of 1 leaves just the program name, so this case's arguments do not reach a later read;
  // the tail has to be read before this.
  RememberProgramArguments(1, argv.data());
  return tail;
}

TEST(ReadCommandTail, UpperCasesTheTailFromItsFirstNonBlank) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    Text expected;
  };
  // Leading blanks go but a tab stays, and a CR ends the tail: "/ansi\r/ascii" gives "/ANSI".
  const Case cases[] = {
      {"no arguments", {}, ""},
      {"blanks alone", {"   "}, ""},
      {"arguments joined with one blank", {"5", "/nokill"}, "5 /NOKILL"},
      {"one quoted argument", {"5 /NOKILL"}, "5 /NOKILL"},
      {"leading blanks skipped, a tab kept", {"  \t/ansi"}, "\t/ANSI"},
      {"trailing blanks kept", {"/ansi  "}, "/ANSI  "},
      {"cut at a CR", {"/ansi\r/ascii"}, "/ANSI"},
      {"only a to z mapped", {"az{}@[\x82\xA4"}, "AZ{}@[\x82\xA4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, TailOf(c.arguments));
  }
}

TEST(BuildRunSettings, GivesTheWorkedExampleTypedInLowerCase) {
  const Text tail = TailOf({"10", "/noabort", "/enterall", "/alternate(daily)",
                            "/txtfiles(c:\\bbs\\txt)", "/foreground(2)"});
  ASSERT_EQ(Text("10 /NOABORT /ENTERALL /ALTERNATE(DAILY) /TXTFILES(C:\\BBS\\TXT) "
                 "/FOREGROUND(2)"),
            tail);
  // Some switches set more than their own field: /ENTERALL also turns on noEnter and supplies a
  // prompt although /NOABORT is given, and /FOREGROUND(2) gives 30 + 2, "32".
  const RunSettings settings = BuildRunSettings(tail);
  EXPECT_TRUE(settings.writeAnsi);
  EXPECT_TRUE(settings.writeAscii);
  EXPECT_FALSE(settings.noKill);
  EXPECT_FALSE(settings.noPost);
  EXPECT_TRUE(settings.noEnter);
  EXPECT_TRUE(settings.enterAll);
  EXPECT_EQ(Text("\x02"), settings.noAbortCode);
  EXPECT_EQ(kEnterPrompt, settings.abortPrompt);
  EXPECT_EQ(33u, settings.abortPrompt.size());
  EXPECT_EQ(kEntryPause, settings.entryPause);
  EXPECT_EQ(9u, settings.entryPause.size());
  EXPECT_EQ(Text(), settings.enterAllCode);
  EXPECT_EQ(Text("DAILY"), settings.filePrefix);
  EXPECT_EQ(Text("C:\\BBS\\TXT\\"), settings.textfilesDir);
  EXPECT_EQ(Text("32"), settings.foregroundColor);
  EXPECT_EQ(Text("44"), settings.backgroundColor);
  EXPECT_EQ(Text("37"), settings.subjectColor);
  EXPECT_EQ(Text("33"), settings.borderColor);
  EXPECT_EQ(10, settings.retainCount);
  EXPECT_FALSE(HelpRequested(tail));
}

TEST(HelpRequested, KnowsHelpTypedInAnyCase) {
  EXPECT_TRUE(HelpRequested(TailOf({"help"})));
  EXPECT_TRUE(HelpRequested(TailOf({"Help"})));
}

}  // namespace
}  // namespace corvanto
