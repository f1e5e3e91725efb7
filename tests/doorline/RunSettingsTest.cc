/*
 * Pins down how an upper-cased command tail becomes run settings, mostly through tables of tails
 * and the values expected from them. The tests move from the initial values to the simple
 * switches, the switches with a value in parentheses, the retain count and the numbers that stop
 * the run. FindSwitchValue and MakeColourCode are also tested alone, because a colour code needs
 * both steps: cutting the value out of the tail and adding a base to it. BuildRunSettings gets its
 * tail already in upper case here, so a test that starts from mixed case has to convert it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "doorline/RunSettings.h"
#include "support/StopCapture.h"

namespace corvanto {
namespace {

const Text kInitialPrompt = "Press [S] to Stop or [P] to Pause";
const Text kEnterPrompt = "   Press [Enter] after each entry";
const Text kEntryPause = "<\xD9\x01\x08 \x08\x08 \x08";

TEST(BuildRunSettings, GivesTheInitialValuesForAnEmptyTail) {
  // With neither /ANSI nor /ASCII in the tail both formats are written, so each of the two
  // switches works by turning the other format off.
  const RunSettings settings = BuildRunSettings("");
  EXPECT_TRUE(settings.writeAnsi);
  EXPECT_TRUE(settings.writeAscii);
  EXPECT_FALSE(settings.noKill);
  EXPECT_FALSE(settings.noPost);
  EXPECT_FALSE(settings.noEnter);
  EXPECT_FALSE(settings.enterAll);
  EXPECT_EQ(kInitialPrompt, settings.abortPrompt);
  // The initial prompt and the /ENTERALL prompt are both 33 characters long, so the length alone
  // cannot tell them apart; the comparison with the constant does that.
  EXPECT_EQ(33u, settings.abortPrompt.size());
  EXPECT_EQ(Text(), settings.noAbortCode);
  EXPECT_EQ(Text(), settings.enterAllCode);
  EXPECT_EQ(Text(), settings.entryPause);
  EXPECT_EQ(Text("NEWS"), settings.filePrefix);
  EXPECT_EQ(Text("\x2E\x5C"), settings.textfilesDir);
  EXPECT_EQ(Text("36"), settings.foregroundColor);
  EXPECT_EQ(Text("44"), settings.backgroundColor);
  EXPECT_EQ(Text("37"), settings.subjectColor);
  EXPECT_EQ(Text("33"), settings.borderColor);
  EXPECT_EQ(5, settings.retainCount);
}

TEST(BuildRunSettings, AppliesTheSimpleSwitchesInTheirOrder) {
  struct Case {
    const char* tail;
    bool writeAnsi, writeAscii, noKill, noPost, noEnter, enterAll;
    Text noAbortCode, abortPrompt, entryPause;
  };
  // The order in which switches are applied is fixed and does not follow the tail. /ASCII wins
  // over /ANSI whichever comes first, and the prompt of /ENTERALL survives /NOABORT both ways
  // round, while the code set by /NOABORT stays. A switch is found anywhere in the tail, even
  // inside "X/ANSIX", but a shortened one such as "/NOKIL" does nothing.
  const Case cases[] = {
      {"/ANSI", true, false, false, false, false, false, "", kInitialPrompt, ""},
      {"/ASCII", false, true, false, false, false, false, "", kInitialPrompt, ""},
      {"/ANSI /ASCII", false, true, false, false, false, false, "", kInitialPrompt, ""},
      {"/ASCII /ANSI", false, true, false, false, false, false, "", kInitialPrompt, ""},
      {"/NOPOST/NOKILL", true, true, true, true, false, false, "", kInitialPrompt, ""},
      {"X/ANSIX", true, false, false, false, false, false, "", kInitialPrompt, ""},
      {"/NOENTER", true, true, false, false, true, false, "", kInitialPrompt, ""},
      {"/NOABORT", true, true, false, false, false, false, "\x02", "", ""},
      {"/ENTERALL", true, true, false, false, true, true, "", kEnterPrompt, kEntryPause},
      {"/ENTERALL /NOABORT", true, true, false, false, true, true, "\x02", kEnterPrompt,
       kEntryPause},
      {"/NOABORT/ENTERALL", true, true, false, false, true, true, "\x02", kEnterPrompt,
       kEntryPause},
      {"/NOKIL /ANS /POST", true, true, false, false, false, false, "", kInitialPrompt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunSettings settings = BuildRunSettings(c.tail);
    EXPECT_EQ(c.writeAnsi, settings.writeAnsi);
    EXPECT_EQ(c.writeAscii, settings.writeAscii);
    EXPECT_EQ(c.noKill, settings.noKill);
    EXPECT_EQ(c.noPost, settings.noPost);
    EXPECT_EQ(c.noEnter, settings.noEnter);
    EXPECT_EQ(c.enterAll, settings.enterAll);
    EXPECT_EQ(c.noAbortCode, settings.noAbortCode);
    EXPECT_EQ(c.abortPrompt, settings.abortPrompt);
    EXPECT_EQ(c.entryPause, settings.entryPause);
  }
}

TEST(BuildRunSettings, KeepsTheNamesCaseOnlyWithItsOwnSwitch) {
  struct Case {
    const char* tail;
    bool keepNameCase;
  };
  // The switch must appear unbroken: neither a missing last letter nor a blank in the middle is
  // accepted.
  const Case cases[] = {
      {"", false},         {"5", false},          {"5 /KEEPCASE", true}, {"/NOKILL/KEEPCASE", true},
      {"/KEEPCAS", false}, {"/KEEP CASE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunSettings settings = BuildRunSettings(c.tail);
    EXPECT_EQ(c.keepNameCase, settings.keepNameCase);
    // The count stays 5 in each case, whether it is typed or left at its initial value, so
    // /KEEPCASE does not disturb it.
    EXPECT_EQ(5, settings.retainCount);
  }
}

TEST(BuildRunSettings, LooksForTheSimpleSwitchesOutsideTheTextfilesValue) {
  struct Case {
    const char* tail;
    bool writeAnsi, writeAscii, noKill, noPost, keepNameCase;
    Text textfilesDir;
  };
  // A directory may contain the text of a switch: "/SRV/BBS/ANSIS/" holds "/ANSI", and without the
  // exclusion it would turn the ASCII bulletin off. Text before and after the value is still
  // searched, so "/TXTFILES(TXT)/NOPOST" sets noPost.
  const Case cases[] = {
      {"5 /TXTFILES(/SRV/BBS/ANSIS/)", true, true, false, false, false, "/SRV/BBS/ANSIS/\\"},
      {"/TXTFILES(/ASCII/NOKILL/NOPOST/KEEPCASE/)", true, true, false, false, false,
       "/ASCII/NOKILL/NOPOST/KEEPCASE/\\"},
      {"/TXTFILES(/SRV/ANSIS/) /NOKILL", true, true, true, false, false, "/SRV/ANSIS/\\"},
      {"/ANSI /TXTFILES(TXT)", true, false, false, false, false, "TXT\\"},
      {"/TXTFILES(TXT)/NOPOST", true, true, false, true, false, "TXT\\"},
      // A value without ")" runs to the end of the tail, switches and all.
      {"/TXTFILES(TXT /NOKILL", true, true, false, false, false, "TXT /NOKILL\\"},
      // Each value is left out, the one that counts and those before it.
      {"/TXTFILES(/ANSIS/) /TXTFILES(TXT)", true, true, false, false, false, "TXT\\"},
      // Only /TXTFILES( holds a directory; the other values still count.
      {"/ALTERNATE(/ANSI)", true, false, false, false, false, ".\\"},
      // A switch cut in two by the value is no switch.
      {"/NOK/TXTFILES(X)ILL", true, true, false, false, false, "X\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunSettings settings = BuildRunSettings(c.tail);
    EXPECT_EQ(c.writeAnsi, settings.writeAnsi);
    EXPECT_EQ(c.writeAscii, settings.writeAscii);
    EXPECT_EQ(c.noKill, settings.noKill);
    EXPECT_EQ(c.noPost, settings.noPost);
    EXPECT_EQ(c.keepNameCase, settings.keepNameCase);
    EXPECT_EQ(c.textfilesDir, settings.textfilesDir);
  }
  // The help request still counts inside the value.
  EXPECT_TRUE(HelpRequested("5 /TXTFILES(/SRV/HELPDESK/)"));
  // A question mark inside the directory counts just as HELP does, so a directory with either in
  // its name brings up the help request.
  EXPECT_TRUE(HelpRequested("5 /TXTFILES(/SRV/WHAT?/)"));
}

TEST(BuildRunSettings, TakesThePrefixAndDirectoryFromTheLastValue) {
  struct Case {
    const char* tail;
    Text filePrefix;
    Text textfilesDir;
    bool noPost;
  };
  // The two values are cleaned differently. The prefix loses its blanks at both ends, so "  DAILY
  // " becomes "DAILY", while the directory keeps them and gets a backslash unless it already ends
  // in one. A forward slash does not count as that ending: "C:/BBS/" becomes "C:/BBS/\". An empty
  // directory value gives "\" and not the initial directory.
  const Case cases[] = {
      {"/ALTERNATE(A) /ALTERNATE(B)", "B", ".\\", false},
      {"/ALTERNATE(DAILY", "DAILY", ".\\", false},
      {"/ALTERNATE(DAILY /NOPOST", "DAILY /NOPOST", ".\\", true},
      {"/ALTERNATE()", "", ".\\", false},
      {"/ALTERNATE(  DAILY  )", "DAILY", ".\\", false},
      {"/ALTERNATE(", "", ".\\", false},
      {"/TXTFILES()", "NEWS", "\\", false},
      {"/TXTFILES(C:\\BBS)", "NEWS", "C:\\BBS\\", false},
      {"/TXTFILES(C:\\BBS\\)", "NEWS", "C:\\BBS\\", false},
      {"/TXTFILES(C:/BBS/)", "NEWS", "C:/BBS/\\", false},
      {"/TXTFILES( C:\\X)", "NEWS", " C:\\X\\", false},
      {"/TXTFILES(C:\\MY DIR )", "NEWS", "C:\\MY DIR \\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunSettings settings = BuildRunSettings(c.tail);
    EXPECT_EQ(c.filePrefix, settings.filePrefix);
    EXPECT_EQ(c.textfilesDir, settings.textfilesDir);
    EXPECT_EQ(c.noPost, settings.noPost);
  }
}

// The sysop's tool and the front end name a board by the values they would
// hand the door; BoardNames must find the files the door writes for them.
TEST(BoardNames, NamesTheFilesThatTheDoorWritesForTheSameValues) {
  struct Case {
    const char* textfiles;
    const char* prefix;
  };
  // The pairs cover what the door changes on the way: lower case, a missing final backslash,
  // blanks around the prefix, and empty values.
  const Case cases[] = {
      {".\\", "NEWS"},        {"txt\\", "news"},   {"txt", "Daily"},         {"", "NEWS"},
      {"/srv/bbs/", " a b "}, {"C:\\My Dir ", ""}, {"\\bbs\\text\\", "x?y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.textfiles) + " " + c.prefix);
    const std::string tail =
        "/TXTFILES(" + std::string(c.textfiles) + ") /ALTERNATE(" + c.prefix + ")";
    // The door's side is upper-cased and parsed from a tail, while BoardNames below gets the same
    // values raw; equal names show that both routes apply the same rules.
    const RunSettings settings = BuildRunSettings(UpperCase(Text(tail)));
    const BulletinNames door = NamesOf(settings.textfilesDir, settings.filePrefix);
    const BulletinNames tool = BoardNames(c.textfiles, c.prefix);
    EXPECT_EQ(door.stem, tool.stem);
    EXPECT_EQ(door.ansi, tool.ansi);
    EXPECT_EQ(door.ascii, tool.ascii);
    EXPECT_EQ(door.lock, tool.lock);
  }
}

TEST(FindSwitchValue, GivesTheLastValueOrTheCurrentOne) {
  struct Case {
    const char* tail;
    const char* switchText;
    Text expected;
  };
  // "keep" comes back only if the switch text, with its opening parenthesis, is not found.
  // Otherwise the last occurrence decides, even when its value is empty: "/BORDER(1) /BORDER("
  // gives "". The value ends at the first ")" after it or at the end of the tail, and its blanks
  // are kept.
  const Case cases[] = {
      {"", "/BORDER(", "keep"},
      {"/BORDER", "/BORDER(", "keep"},
      {"/BORDE(1)", "/BORDER(", "keep"},
      {"/BORDER(", "/BORDER(", ""},
      {"/BORDER()", "/BORDER(", ""},
      {"/BORDER(1)", "/BORDER(", "1"},
      {"/BORDER(1) /BORDER(2)", "/BORDER(", "2"},
      {"/BORDER(1) /BORDER(", "/BORDER(", ""},
      {"/BORDER(1)) X)", "/BORDER(", "1"},
      {"/BORDER(/BORDER(3)", "/BORDER(", "3"},
      {"/BORDER(1 /NOPOST", "/BORDER(", "1 /NOPOST"},
      {"X/BORDER( 2 )Y", "/BORDER(", " 2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(c.expected, FindSwitchValue(c.tail, c.switchText, "keep"));
  }
}

TEST(MakeColourCode, AddsTheBaseToTheNumber) {
  struct Case {
    const char* colour;
    Text forBase30;
    Text forBase40;
  };
  // The number is read from the front of the text and reading stops where it no longer fits, so "2
  // /NOPOST" counts as 2 and gives "32" and "42". Text without a number counts as 0 and gives the
  // base itself. Nothing is limited to a range: "-1" gives "29", and a fraction stays in the code
  // as "32.5".
  const Case cases[] = {
      {"6", "36", "46"}, {"7", "37", "47"},   {"3", "33", "43"},       {"4", "34", "44"},
      {"0", "30", "40"}, {"9", "39", "49"},   {"-1", "29", "39"},      {"X", "30", "40"},
      {"", "30", "40"},  {" 2 ", "32", "42"}, {"2.5", "32.5", "42.5"}, {"2 /NOPOST", "32", "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(c.forBase30, MakeColourCode(c.colour, 30));
    EXPECT_EQ(c.forBase40, MakeColourCode(c.colour, 40));
  }
}

TEST(BuildRunSettings, MakesEachColourCodeFromItsSwitch) {
  struct Case {
    const char* tail;
    Text foreground, background, subject, border;
  };
  // A switch that is present but has no usable number does not fall back to the initial colour:
  // "/FOREGROUND(X)" gives "30", not "36". The colours without a switch keep their initial codes.
  const Case cases[] = {
      {"/FOREGROUND(9)", "39", "44", "37", "33"},
      {"/BACKGROUND(9)", "36", "49", "37", "33"},
      {"/FOREGROUND(X)", "30", "44", "37", "33"},
      {"/FOREGROUND()", "30", "44", "37", "33"},
      {"/SUBJECT(1) /BORDER(-1)", "36", "44", "31", "29"},
      {"/BORDER(2.5)", "36", "44", "37", "32.5"},
      {"/BACKGROUND(2 /NOPOST", "36", "42", "37", "33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const RunSettings settings = BuildRunSettings(c.tail);
    EXPECT_EQ(c.foreground, settings.foregroundColor);
    EXPECT_EQ(c.background, settings.backgroundColor);
    EXPECT_EQ(c.subject, settings.subjectColor);
    EXPECT_EQ(c.border, settings.borderColor);
  }
}

TEST(BuildRunSettings, ReadsTheRetainCountFromTheStartOfTheTail) {
  struct Case {
    const char* tail;
    float retainCount;
  };
  // The count must open the tail, so "/NOPOST 10" leaves it at 5. Zero also gives 5, but a
  // negative number is kept. Blanks between digits are skipped, which makes "1 0" read as 10.
  const Case cases[] = {
      {"", 5},    {"10 /NOPOST", 10}, {"3/ANSI", 3}, {"/NOPOST 10", 5}, {"0", 5},
      {"-2", -2}, {"2.5", 2.5f},      {"1 0", 10},   {"12", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // Exact comparison works because these values, 2.5 included, have an exact float form.
    EXPECT_EQ(c.retainCount, BuildRunSettings(c.tail).retainCount);
  }
}

TEST(BuildRunSettings, StopsOnANumberItCannotHold) {
  struct Case {
    const char* tail;
    const char* message;
  };
  // 1E400 is too large even for a double, while 1E39 fits a double but exceeds the largest float,
  // about 3.4E38; both stop with the same message. With a "%" after it, a number is refused when
  // it has a fraction, as 2.5 does, and also when it is 40000, which is above the 16-bit maximum
  // of 32767.
  const Case cases[] = {
      {"1E400", "Overflow"},
      {"1E39", "Overflow"},
      {"5 /FOREGROUND(1E400)", "Overflow"},
      {"/BACKGROUND(1E39)", "Overflow"},
      {"2.5%", "Type mismatch"},
      {"40000%", "Type mismatch"},
      {"/BORDER(2.5%)", "Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(c.message, StopMessageOf([&] { (void)BuildRunSettings(c.tail); }));
  }
}

TEST(BuildRunSettings, KeepsItsInvariantsForAnyTail) {
  // The tails mix switches that compete for the same field with unclosed, blank and empty values,
  // where a rule is most likely to break.
  const char* const tails[] = {
      "",
      "/ANSI /ASCII",
      "/ASCII/ANSI",
      "/NOABORT",
      "/NOABORT /ENTERALL",
      "/ENTERALL",
      "/ALTERNATE(   ) /TXTFILES()",
      "/ALTERNATE( A B ) /TXTFILES(C:/X/)",
      "/TXTFILES(C:\\X\\ /ALTERNATE(Q",
      "5 X/ANSIX/ENTERALL/NOKILL/TXTFILES(\\)",
  };
  const Text prompts[] = {kInitialPrompt, "", kEnterPrompt};
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    const RunSettings settings = BuildRunSettings(tail);
    // One format at least must stay on, or the run would have no bulletin to write.
    EXPECT_TRUE(settings.writeAnsi || settings.writeAscii);
    // An assertion that ends the test is needed here, because the next line indexes size() - 1,
    // which would wrap around for an empty directory.
    ASSERT_FALSE(settings.textfilesDir.empty());
    EXPECT_EQ('\\', settings.textfilesDir[settings.textfilesDir.size() - 1]);
    // Trimming again must change nothing, which shows that the prefix was already trimmed at both
    // ends.
    EXPECT_EQ(TrimLeft(TrimRight(settings.filePrefix)), settings.filePrefix);
    // This reads as an implication: enterAll may be on only when noEnter is on too.
    EXPECT_TRUE(!settings.enterAll || settings.noEnter);
    EXPECT_TRUE(settings.abortPrompt == prompts[0] || settings.abortPrompt == prompts[1] ||
                settings.abortPrompt == prompts[2]);
  }
}

TEST(HelpRequested, FindsHelpOrAQuestionMarkAnywhere) {
  struct Case {
    Text tail;
    bool expected;
  };
  // The search is for plain text and ignores switch boundaries, so a prefix such as HELPNEWS is
  // taken as a request for help, while "HEL P" is not.
  const Case cases[] = {
      {"", false},
      {"HELP", true},
      {"?", true},
      {"/?", true},
      {"5 /NOKILL", false},
      {"HEL P", false},
      {"/ALTERNATE(HELPNEWS)", true},
      {"/TXTFILES(C:\\HELP\\)", true},
      {"/TXTFILES(C:\\?)", true},
      {"help", false},  // the tail is upper-cased before it gets here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.bytes());
    EXPECT_EQ(c.expected, HelpRequested(c.tail));
  }
}

}  // namespace
}  // namespace corvanto
