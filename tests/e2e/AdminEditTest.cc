// corvanto-admin edit: one article's subject and body replaced in both
// bulletins, as if the door had posted it so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

using Lines = std::vector<std::string>;

// A board of three articles posted with `switches`, the one numbered
// `edited` (1 the newest) with `body` in place of its own when given.
void PostBoard(const TempDir& node, const Lines& switches, std::size_t edited,
               const std::string& subject, const Lines& body) {
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  const char* subjects[] = {"Oldest", "Middle", "Newest"};
  // Posted from the oldest down, since each new post takes number 1: number 3 picks subjects[0],
  // "Oldest", and number 1 picks "Newest". The unsigned counter stops at 0 and so never wraps.
  for (std::size_t number = 3; number >= 1; --number) {
    const std::string own = subjects[3 - number];
    // An empty subject leaves all three articles their own text, whatever `edited` says.
    if (number == edited && !subject.empty()) {
      PostArticle(node, subject, body, switches);
    } else {
      // The empty and the indented line matter to the last check of the refusal test, which gives
      // this same text back and expects no change.
      PostArticle(node, own, {"Body of " + own, "", "  indented"}, switches);
    }
  }
}

// Two boards are built with the same switches. On `wanted` the door posts the new text itself; on
// `node` it posts the original, which is then edited. The bulletins must match byte for byte.
TEST(AdminEdit, ReplacesTheArticleAsIfTheDoorHadPostedItSo) {
  // The text as the sysop writes it: UTF-8, a line longer than the box,
  // empty lines at the end; and as a caller's editor would have left it.
  const std::string text =
      "Caf\xC3\xA9 tonight\n"
      "A line that a sysop wrote far longer than the box takes, so it wraps once\n"
      "\n"
      "Bye.\r\n\n\n";
  // The long line has 73 characters and breaks at a space, leaving 62 in its first part; " wraps"
  // would have made that 68. The empty lines at the end are dropped but the one in the middle
  // stays, which gives the 4 lines that the tool reports.
  const Lines body = {"A line that a sysop wrote far longer than the box takes, so it",
                      "wraps once", "", "Bye."};
  // The subject as the door takes it, in CP437, where byte 82 is the e with an acute accent that
  // the text file holds as the UTF-8 bytes C3 A9.
  const std::string subject = "Caf\x82 tonight";
  struct Case {
    Lines switches;
    std::size_t edited;
  };
  // The plain switches try the middle, newest and oldest article, so the edit has neighbours on
  // both sides or on one. The edit is never given the switches, yet must end with the bytes that
  // the door writes with them.
  const Case cases[] = {
      {{"99"}, 2},
      {{"99"}, 1},
      {{"99"}, 3},
      {{"99", "/FOREGROUND(2)", "/BACKGROUND(1)", "/SUBJECT(3)", "/BORDER(4)"}, 2},
      {{"99", "/ENTERALL", "/NOABORT"}, 1},
      {{"99", "/NOPOST"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.switches) + " article " + std::to_string(c.edited));
    // Noted before the first post and compared after the edit, since boards made on two different
    // days could differ by their dates alone. The skip leaves the test at once, so the remaining
    // cases are not run either.
    const std::string today = TodayText();
    TempDir wanted;
    PostBoard(wanted, c.switches, c.edited, subject, body);
    TempDir node;
    PostBoard(node, c.switches, c.edited, "", {});
    node.Write("NEW.TXT", text);
    const AdminResult edit =
        RunAdminIn(node.path(), {"edit", std::to_string(c.edited), "--from=NEW.TXT"});
    if (TodayText() != today) GTEST_SKIP() << "the runs crossed midnight";
    ASSERT_EQ(0, edit.exitStatus) << edit.standardError;
    EXPECT_NE(std::string::npos,
              edit.standardOutput.find("edited article " + std::to_string(c.edited)))
        << edit.standardOutput;
    // The tool tells the subject in UTF-8, though the board holds it in CP437.
    EXPECT_NE(std::string::npos, edit.standardOutput.find(": now \"Caf\xC3\xA9 tonight\", 4 lines"))
        << edit.standardOutput;
    for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(wanted.Read(name), node.Read(name));
    }
    const AdminResult check = RunAdminIn(node.path(), {"check"});
    EXPECT_EQ(0, check.exitStatus) << check.standardOutput;
    EXPECT_EQ("ok: 3 articles in both bulletins\n", check.standardOutput);
  }
}

// The id of the article in row `row` (1-based) of `list --json`.
std::string JsonIdOf(const std::string& json, std::size_t row) {
  std::size_t at = 0;
  for (std::size_t seen = 0; seen < row; ++seen) {
    at = json.find("\"id\": \"", at);
    if (at == std::string::npos) return "";
    at += 7;
  }
  return "@" + json.substr(at, json.find('"', at) - at);
}

// The id is drawn from the text, so an edit gives the article a new one:
// edit says so, and the old id, asked for, says why it names nothing.
TEST(AdminEdit, TellsTheEditedArticlesNewIdAndWhyTheOldOneNamesNothing) {
  TempDir node;
  PostBoard(node, {"99"}, 0, "", {});
  const std::string old = JsonIdOf(RunAdminIn(node.path(), {"list", "--json"}).standardOutput, 2);
  ASSERT_EQ(9u, old.size());
  node.Write("NEW.TXT", "A new subject\nA new body\n");
  const AdminResult edit = RunAdminIn(node.path(), {"edit", old, "--from=NEW.TXT"});
  ASSERT_EQ(0, edit.exitStatus) << edit.standardError;
  const std::string now = JsonIdOf(RunAdminIn(node.path(), {"list", "--json"}).standardOutput, 2);
  ASSERT_NE(old, now);
  EXPECT_TRUE(edit.standardOutput.ends_with(": now \"A new subject\", 1 line; its id is now " +
                                            now + " (" + old + " names no article now)\n"))
      << edit.standardOutput;
  const AdminResult shown = RunAdminIn(node.path(), {"show", old});
  EXPECT_EQ(1, shown.exitStatus);
  EXPECT_EQ("corvanto-admin: no article " + old +
                " in the bulletins (an edit gives an article a new id: list shows the ids as "
                "they stand)\n",
            shown.standardError);
  // An edit that keeps the text keeps the id, and says nothing of it.
  node.Write("SAME.TXT", "A new subject\nA new body\n");
  const AdminResult same = RunAdminIn(node.path(), {"edit", now, "--from=SAME.TXT"});
  EXPECT_EQ(std::string::npos, same.standardOutput.find("its id is now")) << same.standardOutput;
}

TEST(AdminEdit, RefusesATextThatNoCallerCouldPostAndChangesNothing) {
  TempDir node;
  // No article has the number 0 and the subject is empty, so this is a plain board with "Middle"
  // as article 2.
  PostBoard(node, {"99"}, 0, "", {});
  const std::string ansi = node.Read("NEWS.ANS");
  const std::string ascii = node.Read("NEWS.ASC");
  std::string tooMany = "Subject\n";
  // 99 body lines, one more than the 98 allowed; the subject line does not count.
  for (int line = 0; line < 99; ++line) tooMany += "line\n";
  const std::string unchanged = " (nothing changed)";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // Lines and bytes in the messages count from 1, and bytes are those of the UTF-8 text: "Subject
  // " fills bytes 1 to 8, so the glyph after it starts at byte 9. A body of blanks counts as no
  // body. Byte 82 alone is refused although CP437 has a letter there, because the file is read as
  // UTF-8 only.
  const Case cases[] = {
      {"no subject", "\nA body\n", "the new text has no subject on its first line" + unchanged},
      {"nothing at all", "", "the new text has no subject on its first line" + unchanged},
      {"no body", "Subject\n  \n\n", "the new text has no body after its subject" + unchanged},
      {"a subject past the tab", std::string(53, 's') + "\nA body\n",
       "the subject takes 52 characters at most, not 53" + unchanged},
      {"too many lines", tooMany,
       "the body takes 98 lines at most, not 99 (long lines wrapped)" + unchanged},
      {"a tab", "Subject\nA\tbody\n",
       "line 2 of the new text holds a control character at byte 2 (a caller's article may "
       "not)" +
           unchanged},
      {"an escape sequence", "Subject\n\x1B[2JA body\n",
       "line 2 of the new text holds a control character at byte 1 (a caller's article may "
       "not)" +
           unchanged},
      {"a control byte's glyph", "Subject \xE2\x98\xBA\nA body\n",
       "line 1 of the new text holds a character that the bulletins cannot show (byte 9; they "
       "are CP437, the text is read as UTF-8)" +
           unchanged},
      {"a character CP437 lacks", "Subject\n5 \xE2\x82\xAC\n",
       "line 2 of the new text holds a character that the bulletins cannot show (byte 3; they "
       "are CP437, the text is read as UTF-8)" +
           unchanged},
      {"bytes that are not UTF-8", "Subject\nCaf\x82\n",
       "line 2 of the new text holds a character that the bulletins cannot show (byte 4; they "
       "are CP437, the text is read as UTF-8)" +
           unchanged},
  };
  // One board serves every case, since a refused edit must leave it as it was; only NEW.TXT is
  // written anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    node.Write("NEW.TXT", c.text);
    const AdminResult edit = RunAdminIn(node.path(), {"edit", "2", "--from", "NEW.TXT"});
    EXPECT_EQ(1, edit.exitStatus);
    // The whole of standard error is compared, so a second message or a missing "(nothing
    // changed)" fails too.
    EXPECT_EQ("corvanto-admin: " + c.message + "\n", edit.standardError);
    EXPECT_EQ(ansi, node.Read("NEWS.ANS"));
    EXPECT_EQ(ascii, node.Read("NEWS.ASC"));
  }
  // The same text as it stands changes nothing either.
  node.Write("NEW.TXT", "Middle\nBody of Middle\n\n  indented\n");
  const AdminResult same = RunAdminIn(node.path(), {"edit", "2", "--from", "NEW.TXT"});
  // Unlike a refused text, an unchanged one is no error: the status is 0 and the message goes to
  // standard output.
  EXPECT_EQ(0, same.exitStatus) << same.standardError;
  EXPECT_NE(std::string::npos, same.standardOutput.find("is unchanged (nothing changed)"))
      << same.standardOutput;
  EXPECT_EQ(ansi, node.Read("NEWS.ANS"));
  // After ten refusals and one unchanged edit the directory holds no temporary file and no kept
  // pair, only the bulletins, the lock file and what the test wrote.
  EXPECT_EQ(
      (std::vector<std::string>{"DORINFO1.DEF", "NEW.TXT", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}),
      node.Listing());
}

// The most a caller's editor lets through is taken: a subject of 52
// characters and a body of 98 lines, posted as the door would have.
TEST(AdminEdit, TakesTheLongestTextACallerCouldPost) {
  const std::string subject(52, 's');
  Lines body;
  std::string text = subject + "\n";
  for (int line = 1; line <= 98; ++line) {
    body.push_back("line " + std::to_string(line));
    text += body.back() + "\n";
  }
  const std::string today = TodayText();
  TempDir wanted;
  PostBoard(wanted, {"99"}, 2, subject, body);
  TempDir node;
  PostBoard(node, {"99"}, 2, "", {});
  node.Write("NEW.TXT", text);
  const AdminResult edit = RunAdminIn(node.path(), {"edit", "2", "--from", "NEW.TXT"});
  if (TodayText() != today) GTEST_SKIP() << "the runs crossed midnight";
  ASSERT_EQ(0, edit.exitStatus) << edit.standardError;
  EXPECT_NE(std::string::npos, edit.standardOutput.find(", 98 lines")) << edit.standardOutput;
  EXPECT_EQ(wanted.Read("NEWS.ANS"), node.Read("NEWS.ANS"));
  EXPECT_EQ(wanted.Read("NEWS.ASC"), node.Read("NEWS.ASC"));
}

}  // namespace
}  // namespace corvanto
