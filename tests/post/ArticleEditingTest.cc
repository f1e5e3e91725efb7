// The caller's editing keys and line commands: what ends up in the answer
// file and what the caller is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "post/ArticleEditor.h"
#include "support/EditorTyping.h"

namespace corvanto {
namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each row types from the empty subject prompt on: the first Enter normally ends the subject,
// later ones end body lines or commands, and the last /S saves. The expected file has the subject
// first, then the body.
TEST(ArticleEditing, KeysAndCommandsChangeWhatIsStored) {
  const std::string sixty(60, 'x');
  struct Case {
    const char* name;
    std::string keys;
    std::string answerFile;
  };
  // In the keys \x15 is Ctrl-U, \x17 is Ctrl-W and \b is backspace. "a tab" is 5 characters, so
  // its tab adds 3 blanks to reach 8. After 50 letters in the subject two tabs add only 2 blanks
  // and the z is lost, as the subject ends at 52. In "One", "Two" and five backspaces, the first
  // goes back into "Two", three empty it, and the fifth removes it and lands behind "One", so X
  // gives "OneX". A body of blanks alone does not satisfy /S, yet the blank line stays in the
  // article.
  const Case cases[] = {
      {"Ctrl-U takes back the line", "News\rAll wrong\x15Right\r/S\r", Lines({"News", "Right"})},
      {"Ctrl-U in the subject", "Nwes\x15News\rOne\r/S\r", Lines({"News", "One"})},
      {"Ctrl-W takes back the last word", "News\rOne two\x17three\r/S\r",
       Lines({"News", "One three"})},
      {"Ctrl-W takes the blanks after the word too", "News\rOne two  \x17\x17Uno\r/S\r",
       Lines({"News", "Uno"})},
      {"Ctrl-W on an empty line stays there", "News\rOne\r\x17\x17Two\r/S\r",
       Lines({"News", "One", "Two"})},
      {"a tab gives blanks to the next stop of 8", "News\ra tab\there\r/S\r",
       Lines({"News", "a tab   here"})},
      {"a tab at a stop gives 8 blanks", "News\r12345678\tx\r/S\r",
       Lines({"News", "12345678        x"})},
      {"a tab at the line's end wraps once", "News\r" + std::string(64, 'a') + "\tx\r/S\r",
       Lines({"News", std::string(64, 'a'), "x"})},
      {"a tab in the subject stops at its limit", std::string(50, 's') + "\t\tz\rOne\r/S\r",
       Lines({std::string(50, 's') + "  ", "One"})},
      {"backspace at a line's start goes into the line above", "News\rOnf\r\b\be\rTwo\r/S\r",
       Lines({"News", "One", "Two"})},
      {"backspace through an emptied line removes it", "News\rOne\rTwo\r\b\b\b\b\bX\r/S\r",
       Lines({"News", "OneX"})},
      {"/E N takes a line back; Enter goes on at the end",
       "News\rThe meetnig\rTwo\r/E 1\r\x17meeting\rThree\r/S\r",
       Lines({"News", "The meeting", "Two", "Three"})},
      {"/e2 and /E alone with the number", "News\rOne\rTwp\r/e2\r\bo\r/E\r1\r!\r/S\r",
       Lines({"News", "One!", "Two"})},
      {"a command on a line taken back leaves it", "News\rOne\r/E 1\r\x15/L\r/S\r",
       Lines({"News", "One"})},
      {"a line taken back wraps into a new line after it",
       "News\r" + sixty + "\rEnd\r/E 1\r abcdefg\r/S\r", Lines({"News", sixty, "abcdefg", "End"})},
      {"/D N deletes the line", "News\rOne\rTwo\rThree\r/D 2\r/S\r",
       Lines({"News", "One", "Three"})},
      {"/D alone asks the number", "News\rOne\rTwo\r/D\r1\r/S\r", Lines({"News", "Two"})},
      {"a line number past the article changes nothing", "News\rOne\r/E 5\r/D 0\r/D\r9\r/S\r",
       Lines({"News", "One"})},
      {"no number given changes nothing", "News\rOne\r/D\r\r/S\r", Lines({"News", "One"})},
      {"/? at the subject is no subject", "/?\rNews\rOne\r/S\r", Lines({"News", "One"})},
      {"/L, /? and /H store nothing", "News\rOne\r/L\r/?\r/h\r/L 1\rTwo\r/S\r",
       Lines({"News", "One", "Two"})},
      {"a word after the slash is text", "News\r/Linux\r/Done 3\r/S\r",
       Lines({"News", "/Linux", "/Done 3"})},
      {"/S on an empty body asks for the text", "News\r/S\r  \r/S\rOne\r/S\r",
       Lines({"News", "  ", "One"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Typed typed = TypeInto(c.keys);
    EXPECT_EQ(EditorOutcome::Saved, typed.outcome) << typed.screen;
    EXPECT_EQ(c.answerFile, typed.answerFile);
  }
}

// The keys stop short of saving, so the outcome must still be Editing, and the screen is searched
// for one stretch of text.
TEST(ArticleEditing, TellsTheCallerWhatACommandDid) {
  struct Case {
    const char* name;
    std::string keys;
    std::string shown;
  };
  // Most stretches begin with the echoed command and end with the next prompt, which tells where
  // the caller stands: after /D 1 on two lines one is left, so the prompt is " 2: ". After /E 1
  // the prompt is followed by the line's old text, ready to be changed.
  const Case cases[] = {
      {"an empty body", "News\r/S\r", "/S\r\nAn article needs at least one line of text.\r\n 1: "},
      {"a listing", "News\rOne\r\rThree\r/L\r",
       "/L\r\nSubject: News\r\n 1: One\r\n 2: \r\n 3: Three\r\n\r\n 4: "},
      {"a listing from a line on", "News\rOne\rTwo\r/L 2\r",
       "/L 2\r\nSubject: News\r\n 2: Two\r\n\r\n 3: "},
      {"an empty listing", "News\r/L\r",
       "/L\r\nSubject: News\r\nThe article has no lines yet.\r\n\r\n 1: "},
      {"a line taken back", "News\rOne\rTwo\r/E 1\r", "/E 1\r\n 1: One"},
      {"the number asked for", "News\rOne\rTwo\r/E\r", "/E\r\nChange which line (1-2)? "},
      {"a deleted line", "News\rOne\rTwo\r/D 1\r",
       "/D 1\r\nLine 1 is deleted; the lines after it move up.\r\n 2: "},
      {"a line past the article", "News\rOne\r/D 3\r",
       "/D 3\r\nThere is no line 3: the article has 1 line.\r\n 2: "},
      {"nothing to change", "News\r/E 1\r", "/E 1\r\nThe article has no lines yet.\r\n 1: "},
      {"the help", "News\r/?\r", "  /E 3    takes line 3 back to be changed; Enter ends it\r\n"},
      {"the help at the subject", "/h\r", "  /D 3    deletes line 3\r\n"},
      {"a body introduction that names the help", "News\r",
       "/? lists the commands that list, change and delete lines.\r\n\r\n 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Typed typed = TypeInto(c.keys);
    EXPECT_EQ(EditorOutcome::Editing, typed.outcome);
    EXPECT_TRUE(Holds(typed.screen, c.shown)) << typed.screen;
  }
}

// A full article takes no more lines, but its lines can still be changed,
// deleted and gone back into, and a deleted one makes room.
TEST(ArticleEditing, AFullArticleIsEditedLikeAnyOther) {
  std::string full = "News\r";
  std::vector<std::string> lines{"News"};
  // 98 body lines fill the article; with the subject the answer file then has 99.
  for (int line = 1; line <= 98; ++line) {
    full += "l" + std::to_string(line) + "\r";
    lines.push_back("l" + std::to_string(line));
  }
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> changed;  // lines[1..] changed as the keys say
  };
  std::vector<std::string> deleted = lines;
  deleted.erase(deleted.begin() + 1);
  deleted.push_back("new");
  std::vector<std::string> lastFixed = lines;
  lastFixed.back() = "l98!";
  std::vector<std::string> firstFixed = lines;
  firstFixed[1] = "L1";
  // The keys begin at the "/S or /A" prompt, where the 98th Enter has led. There "more" is no
  // command and is not stored. A backspace reopens "l98" without taking a character, so "!" makes
  // it "l98!". In the last row two backspaces clear "l1" before "L1" is typed.
  const Case cases[] = {
      {"a 99th line is refused", "more\r/S\r", lines},
      {"/D makes room", "/D 1\rnew\r/S\r", deleted},
      {"a backspace at the /S or /A prompt goes into line 98", "\b!\r/S\r", lastFixed},
      {"/E changes a line", "/E 1\r\b\bL1\r/S\r", firstFixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Typed typed = TypeInto(full + c.keys);
    EXPECT_EQ(EditorOutcome::Saved, typed.outcome);
    EXPECT_EQ(Lines(c.changed), typed.answerFile);
  }
  EXPECT_TRUE(Holds(TypeInto(full + "/E 1\rL1\r").screen,
                    "The article is full: /S posts it, /A cancels.\r\n/S or /A: "));
}

// A notice (the idle warning) stands on a line of its own, and the caller
// types on where the line stood.
TEST(ArticleEditing, ANoticeShowsTheLineTypedSoFarAgain) {
  // Drives the editor key by key, because the notice has to come in the middle of a line.
  ArticleEditor editor;
  (void)editor.Start();
  for (const char key : std::string("News\rHalf a li")) (void)editor.Take(key);
  // Notice returns the text to show: the notice on a new line, then the prompt with what was
  // typed. The keys after it must simply complete the line, so neither the notice nor the repeated
  // text may end up in the answer file.
  EXPECT_EQ("\r\nStill there?\r\n 1: Half a li", editor.Notice("Still there?"));
  for (const char key : std::string("ne\r/S\r")) (void)editor.Take(key);
  EXPECT_EQ(Lines({"News", "Half a line"}), editor.AnswerFile());
}

}  // namespace
}  // namespace corvanto
