/*
 * Feeds scripted keystrokes to the article editor and checks what it stores, what it echoes and
 * how it ends. Most cases are rows in a table: a string of keys goes in through TypeInto, which
 * hands back the outcome, the answer file and the screen. Where the echo of a single key or the
 * caller's name matters, a test drives the editor itself, calling Start first, then Take for one
 * byte at a time, and reading outcome, name and AnswerFile afterwards. The first line typed is the
 * subject, unless the editor has been told to ask for a name before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "post/ArticleEditor.h"
#include "support/EditorTyping.h"

namespace corvanto {
namespace {

// The first line of an answer file is the subject and the rest is the body. /S ends the article
// only when it stands alone on its line, in either case and with blanks around it allowed, and it
// is not stored.
TEST(ArticleEditor, StoresWhatTheCallerMeantToType) {
  const std::string sixty(60, 'x');
  struct Case {
    const char* name;
    std::string keys;
    std::string answerFile;
  };
  // Some literals are split in two because a hex escape takes as many hex digits as follow it:
  // "\x7Fe" would be read as one escape, not as delete and an e. The CR NUL row passes its length,
  // 14, since a plain literal would end at its first NUL.
  const Case cases[] = {
      {"plain", "News\rOne\rTwo\r/S\r", Lines({"News", "One", "Two"})},
      {"LF alone and CR LF end lines too", "News\nOne\r\nTwo\r\n/s\n",
       Lines({"News", "One", "Two"})},
      {"telnet's CR NUL", std::string("News\r\0One\r\0/S\r", 14), Lines({"News", "One"})},
      {"backspace and delete",
       "Nex\bws\rOnf\x7F"
       "e\r/S\r",
       Lines({"News", "One"})},
      {"backspace at a line's start takes nothing back", "News\r\b\bOne\r/S\r",
       Lines({"News", "One"})},
      {"arrow keys and other ESC sequences", "Ne\x1B[Dws\r\x1B[AOne\x1BOB\x1B[1;5C\r/S\r",
       Lines({"News", "One"})},
      {"control bytes",
       "N\x01"
       "e\x0Cw\x18s\r\x0BO\x1Ane\x02\r/S\r",
       Lines({"News", "One"})},
      {"CP437 letters stay",
       "Caf\x82\r\x8E"
       "berall\r/S\r",
       Lines({"Caf\x82",
              "\x8E"
              "berall"})},
      {"empty lines between stay", "News\rOne\r\r  \rTwo\r/S\r",
       Lines({"News", "One", "", "  ", "Two"})},
      {"an empty subject is asked again", "\rNews\rOne\r/S\r", Lines({"News", "One"})},
      {"/S inside a line is text", "News\rPress /S to save\r /S \r",
       Lines({"News", "Press /S to save"})},
      {"a word that passes the limit moves down", "News\r" + sixty + " abcdefgh\r/S\r",
       Lines({"News", sixty, "abcdefgh"})},
      {"a blank at the limit ends the line", "News\r" + std::string(66, 'y') + " next\r/S\r",
       Lines({"News", std::string(66, 'y'), "next"})},
      {"a line without blanks breaks at the limit", "News\r" + std::string(70, 'z') + "\r/S\r",
       Lines({"News", std::string(66, 'z'), "zzzz"})},
      {"the subject stops at 52 bytes", std::string(60, 's') + "\rOne\r/S\r",
       Lines({std::string(52, 's'), "One"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Typed typed = TypeInto(c.keys);
    EXPECT_EQ(EditorOutcome::Saved, typed.outcome);
    EXPECT_EQ(c.answerFile, typed.answerFile);
  }
}

// Blanks alone and ESC sequences alone both count as an empty subject. The first empty one is
// asked again, the second ends with NoSubject. Keys that stop in mid-line leave the outcome at
// Editing, so a caller of the editor can tell unfinished from ended.
TEST(ArticleEditor, EndsWithoutAnArticle) {
  struct Case {
    const char* name;
    std::string keys;
    EditorOutcome outcome;
  };
  const Case cases[] = {
      {"/A in the body", "News\rOne\r/A\r", EditorOutcome::Aborted},
      {"/a at the subject", "/a\r", EditorOutcome::Aborted},
      {"two empty subjects", "\r   \r", EditorOutcome::NoSubject},
      {"a subject of ESC sequences alone, twice", "\x1B[A\r\x1B[B\r", EditorOutcome::NoSubject},
      {"still typing", "News\rOne", EditorOutcome::Editing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.outcome, TypeInto(c.keys).outcome);
  }
}

// A body line holds 66 bytes. Sixty x, a blank and "abcde" fill it exactly, so the f is the byte
// that forces the wrap. The blank stays on the screen at the old line's end, though the stored
// line drops it.
TEST(ArticleEditor, TheWrapMovesTheWordOnTheScreenToo) {
  const std::string sixty(60, 'x');
  const Typed typed = TypeInto("News\r" + sixty + " abcdefg");
  // Five bytes of "abcde" erased, then the next line's prompt and the word.
  const std::string expected =
      sixty + " abcde" + std::string("\b \b\b \b\b \b\b \b\b \b") + "\r\n 2: abcdefg";
  // Searching for the whole run at once also checks its order: the erasing must come before the
  // line break, or the wrong row would be wiped.
  EXPECT_NE(std::string::npos, typed.screen.find(expected)) << typed.screen;
}

// Of 120 typed body lines the first 98 are stored and the later ones are dropped. The editor still
// listens once it is full, since the /S that follows must end in Saved.
TEST(ArticleEditor, KeepsAtMostTheLinesTheDoorKeeps) {
  std::string keys = "News\r";
  for (int line = 1; line <= 120; ++line) keys += "line " + std::to_string(line) + "\r";
  keys += "/S\r";
  const Typed typed = TypeInto(keys);
  ASSERT_EQ(EditorOutcome::Saved, typed.outcome);
  // The subject is the extra entry at the front, so 98 body lines make 99 lines in the file.
  std::vector<std::string> expected{"News"};
  for (int line = 1; line <= 98; ++line) expected.push_back("line " + std::to_string(line));
  EXPECT_EQ(Lines(expected), typed.answerFile);

  // The last line does not wrap onto a 99th.
  std::string full = "News\r";
  // 97 short lines leave just one, the 98th, for the long text. Its 66 w fill that line, so "
  // more" has nowhere to wrap to and must not be stored.
  for (int line = 1; line <= 97; ++line) full += "x\r";
  full += std::string(66, 'w') + " more\r/S\r";
  const Typed last = TypeInto(full);
  ASSERT_EQ(EditorOutcome::Saved, last.outcome);
  // The line end right after the last w shows that the line was cut there, with nothing added
  // behind it.
  EXPECT_NE(std::string::npos, last.answerFile.find(std::string(66, 'w') + "\r\n"));
  EXPECT_EQ(std::string::npos, last.answerFile.find("more"));
}

TEST(ArticleEditor, ShowsTheClearedScreenAndTheSubjectPrompt) {
  ArticleEditor editor;
  const std::string start = editor.Start();
  EXPECT_EQ(0u, start.find("\x1B[0m\x1B[2J\x1B[H"));
  // "Subject: " is 9 bytes long, so finding it last at size minus 9 means the screen ends with the
  // prompt and the cursor waits right behind it.
  EXPECT_EQ(start.size() - 9, start.rfind("Subject: "));
  EXPECT_EQ("N", editor.Take('N'));
  EXPECT_EQ("\b \b", editor.Take('\b'));
  // The sequence arrives one byte at a time, and none of its three bytes may be echoed; otherwise
  // the '[' and the 'A' would show up as typed text.
  EXPECT_EQ("", editor.Take('\x1B'));
  EXPECT_EQ("", editor.Take('['));
  EXPECT_EQ("", editor.Take('A'));
}

// The name follows the same rules as the subject: blanks around it are trimmed, an empty one is
// asked again once, and /A aborts. A name longer than kNameLimit is cut to the limit, and the keys
// past it are not carried into the subject.
TEST(ArticleEditor, AsksTheNameFirstWhereNoHostGaveIt) {
  struct Case {
    const char* name;
    std::string keys;
    EditorOutcome outcome;
    std::string callerName;
  };
  const Case cases[] = {
      {"a name", "  Ann Lee \rNews\rOne\r/S\r", EditorOutcome::Saved, "Ann Lee"},
      {"an empty name asked again", "\rAnn\rNews\rOne\r/S\r", EditorOutcome::Saved, "Ann"},
      {"no name twice", "\r \r", EditorOutcome::NoName, ""},
      {"/A at the name", "/a\r", EditorOutcome::Aborted, ""},
      {"a name past its limit",
       std::string(ArticleEditor::kNameLimit + 5, 'n') + "\rNews\rOne\r/S\r", EditorOutcome::Saved,
       std::string(ArticleEditor::kNameLimit, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArticleEditor editor(AskName::Yes);
    std::string screen = editor.Start();
    EXPECT_NE(std::string::npos, screen.find("Your name: "));
    // The subject prompt must wait until the name is in, or the caller would see two questions at
    // once.
    EXPECT_EQ(std::string::npos, screen.find("Subject: "));
    for (const char key : c.keys) screen += editor.Take(key);
    EXPECT_EQ(c.outcome, editor.outcome());
    EXPECT_EQ(c.callerName, editor.name());
    if (c.outcome == EditorOutcome::Saved) {
      EXPECT_EQ(0u, editor.AnswerFile().find("News\r\n"));  // the name is not in the article
    }
  }
}

}  // namespace
}  // namespace corvanto
