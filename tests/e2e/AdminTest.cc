/*
 * Runs the admin tool on bulletins that real door runs have filled, then compares exit status,
 * output text and the bytes left on disk. A test posts articles into its temporary directory,
 * calls the tool there through the fixture and reads the files back. The helpers at the top supply
 * the expected side: some build the table that the list command prints, others cut a bulletin into
 * blocks so that a removal can be stated as the old bytes less certain blocks. The directory is
 * the state that the steps of a test share, so their order matters: the newest article is number
 * 1, and each post or removal shifts the numbers that later steps use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/FaultyFileServices.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

// Fills on the right only and never cuts: "ANSI" at width 5 gets one blank, while text at or over
// the width comes back whole and pushes the next column along.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Builds one line of the list. The number and the body count are set to the right, so `number`
// must fit in `numberWidth` and `body` in 4 characters: the subtractions are unsigned and would
// wrap to a huge length otherwise. "@id" and its seven blanks take the ten characters of an
// eight-digit id and the two blanks after it, which keeps the columns true.
std::string Row(const std::string& number, const std::string& date, const std::string& body,
                const std::string& in, const std::string& poster, const std::string& subject,
                std::size_t numberWidth = 1) {
  return std::string(numberWidth - number.size(), ' ') + number + "  @id       " +
         Padded(date, 10) + "  " + std::string(4 - body.size(), ' ') + body + "  " + Padded(in, 5) +
         "  " + Padded(poster, 20) + "  " + subject + "\n";
}

// The "#" stands over the last digit of the numbers, so a width of 4 puts three blanks before it.
// The width must be at least 1, for the same unsigned reason as in Row.
std::string ListHeader(std::size_t numberWidth = 1) {
  return std::string(numberWidth - 1, ' ') +
         "#  Id        Date        Body  In     Poster                Subject\n";
}

// The blocks of a bulletin as a test sees them: the lines from line 3 on,
// cut after each empty line; the last block is what follows the last one.
// `text` with each article's id made "@id", as Row writes it.
std::string WithoutIds(const std::string& text) {
  // The first group is the start or the line break, the second the padded number with its two
  // blanks. Both are put back, so only the id changes. Tying the match to the start of a line
  // keeps it off a subject that happens to hold eight hex digits.
  static const std::regex id("(^|\n)( *[0-9]+  )[0-9a-f]{8}  ");
  return std::regex_replace(text, id, "$1$2@id       ");
}

// Row 0 is the heading, so `row` equals the article's number. The leading blanks are passed first,
// because numbers are padded: in "   1  0a1b2c3d" the number is at 3, the blank after it at 4, and
// the id starts at 6. The result has the "@" form that show and remove take. A row that is not
// there throws from at().
std::string IdOf(const std::string& listing, std::size_t row) {
  const std::vector<std::string> rows = SplitLines(ReplaceAll(listing, "\n", "\r\n"));
  const std::string& line = rows.at(row);
  const std::size_t at = line.find_first_not_of(' ');
  return "@" + line.substr(line.find(' ', at) + 2, 8);
}

// Block 0 is the first two lines, whatever they hold, and each article's block includes the empty
// line that ends it. A bulletin of three articles thus gives five blocks: heading, articles 1 to
// 3, closing prompt. No byte is dropped, so joining the blocks gives the input back, which the
// comparisons through Without rely on.
std::vector<std::string> Blocks(const std::string& bytes) {
  std::vector<std::string> blocks{""};
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    // A last line without a line break is taken up to the end of the bytes. Otherwise `end` passes
    // the "\r\n", so the break stays with its line.
    end = end == std::string::npos ? bytes.size() : end + 2;
    const std::string line = bytes.substr(at, end - at);
    blocks.back() += line;
    if (++lineNumber == 2 || (lineNumber > 2 && line == "\r\n")) blocks.emplace_back();
    at = end;
  }
  return blocks;
}

// Joins the blocks whose index is not in `gone`, in their old order. As block 0 is the heading,
// the index of an article's block is its position in that bulletin, counted from 1. An empty
// `gone` gives the whole bulletin, which is how a test says that nothing may change.
std::string Without(const std::vector<std::string>& blocks, const std::vector<std::size_t>& gone) {
  std::string bytes;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    if (std::find(gone.begin(), gone.end(), index) == gone.end()) bytes += blocks[index];
  }
  return bytes;
}

// GoogleTest makes a new fixture object for each test, so each starts with its own directory and
// no articles, and numbers never carry over from one test to another.
class AdminBoardTest : public testing::Test {
 protected:
  // The drop file names the caller in capitals, while the listings are expected to show "John
  // Smith".
  void SetUp() override { node_.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH")); }
  AdminResult Admin(const std::vector<std::string>& arguments) {
    return RunAdminIn(node_.path(), arguments);
  }
  TempDir node_;
};

TEST_F(AdminBoardTest, ListsTheArticlesThatTheDoorWroteWithEverySwitch) {
  // Taken before the first post and compared again after the last one, as the expected rows give
  // all dated articles this one date.
  const std::string today = TodayText();
  // The list must show this subject in full, in row 7, though it is longer than the box can hold.
  // The assertion guards the length against a later edit of the text.
  const std::string subject60 = "A subject of sixty bytes, longer than the box has room for..";
  ASSERT_EQ(60u, subject60.size());
  // The first run has no closing prompt, so the next run carries its article
  // without the empty line that ends it.
  PostArticle(node_, "First", {"one"}, {"99", "/NOENTER"});
  PostArticle(node_, "No poster", {"quiet"}, {"99", "/NOPOST"});
  PostArticle(node_, subject60, {"long"}, {"99"});
  PostArticle(node_, "Coloured", {"c"},
              {"99", "/FOREGROUND(2)", "/BACKGROUND(1)", "/SUBJECT(5)", "/BORDER(4)"});
  PostArticle(node_, "Enter all", {"e1", "e2"}, {"99", "/ENTERALL"});
  // With no lines given, this article has an empty body, which the list must count as 0 instead of
  // failing to recognise the box.
  PostArticle(node_, "No enter", {}, {"99", "/NOENTER"});
  PostArticle(node_, "No abort", {"x"}, {"99", "/NOABORT"});
  PostArticle(node_, "Only ANSI", {"a"}, {"99", "/ANSI"});
  PostArticle(node_, "Only ASCII", {"s"}, {"99", "/ASCII"});
  if (TodayText() != today) GTEST_SKIP() << "the runs crossed midnight";

  const AdminResult list = Admin({"list"});
  EXPECT_EQ(0, list.exitStatus);
  EXPECT_EQ("", list.standardError);
  // The rows run against the order of posting: the last post, "Only ANSI", is 1 and "First" is 9.
  // Without a posted-by row neither date nor poster can be read, so row 8 has "-" in both columns.
  EXPECT_EQ(ListHeader() + Row("1", today, "1", "ANSI", "John Smith", "Only ANSI") +
                Row("2", today, "1", "ASCII", "John Smith", "Only ASCII") +
                Row("3", today, "1", "both", "John Smith", "No abort") +
                Row("4", today, "0", "both", "John Smith", "No enter") +
                Row("5", today, "2", "both", "John Smith", "Enter all") +
                Row("6", today, "1", "both", "John Smith", "Coloured") +
                Row("7", today, "1", "both", "John Smith", subject60) +
                Row("8", "-", "1", "both", "-", "No poster") +
                Row("9", today, "1", "both", "John Smith", "First"),
            WithoutIds(list.standardOutput));

  const AdminResult json = Admin({"list", "--json"});
  EXPECT_EQ(0, json.exitStatus);
  // The JSON form gives empty strings where the table prints "-", and still marks the article as
  // recognised.
  EXPECT_NE(
      std::string::npos,
      json.standardOutput.find("\"recognised\": true, \"date\": \"\", \"poster\": \"\", "
                               "\"subject\": \"No poster\", \"bodyLines\": 1, \"inAnsi\": true, "
                               "\"inAscii\": true}"))
      << json.standardOutput;

  const AdminResult check = Admin({"check"});
  // Status 1 means here that check found something, not that it failed to run. An article held by
  // one bulletin alone is such a finding, even when a switch put it there on purpose.
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_EQ(Native("article 1 (Only ANSI) is only in .\\NEWS.ANS\n"
                   "article 2 (Only ASCII) is only in .\\NEWS.ASC\n"),
            check.standardOutput);

  const AdminResult show = Admin({"show", "5"});
  EXPECT_EQ(0, show.exitStatus);
  EXPECT_EQ("Subject: Enter all\nId:      " + IdOf(list.standardOutput, 5) +
                "\nPoster:  John Smith\nDate:    " + today +
                "\nIn:      both bulletins\n\ne1\ne2\n",
            show.standardOutput);
  // The number and the id must lead to the same article and print the same text.
  EXPECT_EQ(show.standardOutput, Admin({"show", IdOf(list.standardOutput, 5)}).standardOutput);
}

// An article posted twice (here by /NOKILL, which posts the answer each
// run) is a finding; so is the marker that a door killed after its answer's
// deletion leaves, which clear-markers deletes.
TEST_F(AdminBoardTest, ChecksForAnArticlePostedTwiceAndForMarkersLeftBehind) {
  PostArticle(node_, "Earlier", {"Body"}, {"99"});
  for (int run = 0; run < 2; ++run) PostArticle(node_, "Twice", {"Same body"}, {"99", "/NOKILL"});
  // The second copy of "Twice" is now number 1 and the first is 2. They share one id, so row 1
  // serves for both.
  const std::string id = IdOf(Admin({"list"}).standardOutput, 1);
  AdminResult check = Admin({"check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_EQ("articles 1 and 2 (" + id +
                ", \"Twice\") are one article posted more than once; remove N takes a copy out\n",
            check.standardOutput);
  // The id fits two articles, so the tool refuses to choose between them. A number names one copy,
  // and removing 2 leaves "Twice" once beside "Earlier".
  EXPECT_EQ(1, Admin({"remove", id}).exitStatus);
  EXPECT_EQ(0, Admin({"remove", "2"}).exitStatus);
  EXPECT_EQ("ok: 2 articles in both bulletins\n", Admin({"check"}).standardOutput);

  // A door killed at the file call before its last two (they let the lock
  // go and look for the web setting): the answer is deleted, its marker is
  // not.
  const std::string answer = "Marked\r\nA body\r\n";
  // A first run, on a copy of the board with the same answer file, goes through to its end and
  // tells how many file calls it makes. The second run, on the real board, is killed at a place
  // counted back from that total: with 40 calls it would be 38. The copy must match the board, or
  // the two counts would not line up.
  std::size_t calls = 0;
  {
    TempDir scratch;
    for (const char* name : {"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC"}) {
      scratch.Write(name, node_.Read(name));
    }
    scratch.Write("CORVANTO.ASW", answer);
    const ProgramResult run =
        RunProgram(CORVANTO_FAULTY_BINARY, scratch.path(), {"0", "Kill", "9"});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    calls = FileCallsOf(run.standardOutput);
  }
  node_.Write("CORVANTO.ASW", answer);
  const ProgramResult killed =
      RunProgram(CORVANTO_FAULTY_BINARY, node_.path(), {std::to_string(calls - 2), "Kill", "9"});
  // 128 plus the signal number is the usual status for a process ended by a signal. Together with
  // the next line it proves that the kill came at the wanted point, after the answer was deleted.
  ASSERT_EQ(128 + 9, killed.exitStatus);
  ASSERT_FALSE(node_.Has("CORVANTO.ASW"));
  // The marker's name differs from run to run, so its shape is matched and not its text.
  // regex_match must take the whole output, which also proves that check reports nothing else.
  const std::regex pending(
      "\\.[\\\\/](NEWS\\.[0-9A-F]{16})\\.[0-9A-F]+-[0-9A-F]+\\.[0-9A-F]+-[0-9A-F]+\\.CMT is left "
      "from a commit that was killed; the next commit tells whether it posted its article\n");
  check = Admin({"check"});
  EXPECT_EQ(1, check.exitStatus);
  std::smatch found;
  ASSERT_TRUE(std::regex_match(check.standardOutput, found, pending)) << check.standardOutput;
  // Any commit settles it, the sysop's too: the article is posted, and as
  // its answer file is gone nothing will ask for it again, so the marker goes.
  EXPECT_EQ(0, Admin({"backups", "off"}).exitStatus);
  // The third article is "Marked": the killed door had already posted it, and settling the marker
  // must neither drop it nor post it again.
  EXPECT_EQ("ok: 3 articles in both bulletins\n", Admin({"check"}).standardOutput);
  // The full listing shows that the marker is gone and that no other file of the killed run stays
  // behind.
  EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node_.Listing());
  EXPECT_EQ("no markers of posted articles\n", Admin({"clear-markers"}).standardOutput);

  // What a killed rewrite of the board's trail left beside it.
  node_.Write("NEWS.TRAIL.0123456789ABCDEF.TMP", "killed");
  check = Admin({"check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_TRUE(std::regex_match(
      check.standardOutput,
      std::regex("\\.[\\\\/]NEWS\\.TRAIL\\.0123456789ABCDEF\\.TMP is left from a run that was "
                 "killed\n")))
      << check.standardOutput;
}

TEST_F(AdminBoardTest, RemovesArticlesFromBothBulletinsAndKeepsEveryOtherByte) {
  for (const char* subject : {"Oldest", "Middle", "Newest"}) {
    PostArticle(node_, subject, {std::string("Body of ") + subject}, {"99"});
  }
  const std::string ansi = node_.Read("NEWS.ANS");
  const std::string ascii = node_.Read("NEWS.ASC");
  ASSERT_EQ(5u, Blocks(ansi).size());  // header, three articles, closing prompt

  const AdminResult check = Admin({"check"});
  EXPECT_EQ(0, check.exitStatus);
  EXPECT_EQ("ok: 3 articles in both bulletins\n", check.standardOutput);

  // An id names an article however many are posted after it.
  const std::string listed = Admin({"list"}).standardOutput;
  const std::string oldest = IdOf(listed, 3);
  PostArticle(node_, "Later", {"l"}, {"99"});
  const std::string later = Admin({"list"}).standardOutput;
  // "Later" pushes the oldest article from 3 to 4, but its id stays the same.
  EXPECT_EQ(oldest, IdOf(later, 4));
  EXPECT_EQ(0, Admin({"remove", "1"}).exitStatus);
  // Posting an article and removing it must give back the former bulletin byte for byte.
  EXPECT_EQ(ansi, node_.Read("NEWS.ANS"));

  // Both arguments are looked up in the list as it stood before the command: the id is article 3,
  // and "1" is "Newest". The report follows the order of the list, not that of the arguments.
  const AdminResult removed = Admin({"remove", oldest, "1"});
  EXPECT_EQ(0, removed.exitStatus) << removed.standardError;
  const std::string today = TodayText();
  EXPECT_EQ("removed article 1 (" + IdOf(listed, 1) + "), \"Newest\" by John Smith on " + today +
                Native(", from .\\NEWS.ANS and .\\NEWS.ASC\n") + "removed article 3 (" + oldest +
                "), \"Oldest\" by John Smith on " + today +
                Native(", from .\\NEWS.ANS and .\\NEWS.ASC\n") +
                "backups are off, so the removal is permanent (corvanto-admin backups on keeps "
                "the pairs that later changes replace)\n",
            removed.standardOutput);
  EXPECT_EQ(Without(Blocks(ansi), {1, 3}), node_.Read("NEWS.ANS"));
  EXPECT_EQ(Without(Blocks(ascii), {1, 3}), node_.Read("NEWS.ASC"));
  EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node_.Listing());

  // The door goes on from what is left, and the last article can go too;
  // with backups on, a removal is no longer called permanent.
  PostArticle(node_, "After", {"a"}, {"99"});
  ASSERT_EQ(0, Admin({"backups", "on"}).exitStatus);
  // "After" is now 1 and "Middle" 2. Once "Middle" is gone, the later removal of 1 takes the last
  // article.
  const AdminResult kept = Admin({"remove", "2"});
  EXPECT_EQ(0, kept.exitStatus);
  EXPECT_EQ(std::string::npos, kept.standardOutput.find("permanent")) << kept.standardOutput;
  ASSERT_EQ(0, Admin({"backups", "off"}).exitStatus);
  EXPECT_EQ(0, Admin({"remove", "1"}).exitStatus);
  // An emptied board is the heading and the closing prompt, with the bytes they had at the start.
  EXPECT_EQ(Blocks(ansi)[0] + Blocks(ansi)[4], node_.Read("NEWS.ANS"));
  EXPECT_EQ(Blocks(ascii)[0] + Blocks(ascii)[4], node_.Read("NEWS.ASC"));
  EXPECT_EQ("no articles\n", Admin({"list"}).standardOutput);
  PostArticle(node_, "Again", {"b"}, {"99"});
  // Two blocks are not articles, the heading and the prompt, so three blocks mean one article.
  EXPECT_EQ(1u, Blocks(node_.Read("NEWS.ASC")).size() - 2);
}

// A number in the list need not be a position in a bulletin. "Middle" is 3 in the list and third
// in the ANSI bulletin, but second in the ASCII one, because "Only in ANSI" is missing there. A
// removal that used the number as a position would take the wrong article.
TEST_F(AdminBoardTest, RemovesTheArticlesThatTheListNumbersWhereverTheBulletinsDiffer) {
  // The bulletins agree on the newest article only: below it each holds one
  // that the other does not.
  PostArticle(node_, "Oldest", {"o"}, {"99"});
  PostArticle(node_, "Only in ASCII", {"s"}, {"99", "/ASCII"});
  PostArticle(node_, "Middle", {"m"}, {"99"});
  PostArticle(node_, "Only in ANSI", {"a"}, {"99", "/ANSI"});
  PostArticle(node_, "Newest", {"n"}, {"99"});
  const std::string ansi = node_.Read("NEWS.ANS");
  const std::string ascii = node_.Read("NEWS.ASC");
  struct Case {
    std::vector<std::string> numbers;
    std::vector<std::string> subjects;  // of the articles that go
  };
  const Case cases[] = {
      {{"1"}, {"Newest"}},        {{"2"}, {"Only in ANSI"}}, {{"3"}, {"Middle"}},
      {{"4"}, {"Only in ASCII"}}, {{"5"}, {"Oldest"}},       {{"5", "1"}, {"Newest", "Oldest"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.numbers));
    // Both bulletins are put back for each case, so the numbers in the table hold whatever the
    // case before removed.
    node_.Write("NEWS.ANS", ansi);
    node_.Write("NEWS.ASC", ascii);
    std::vector<std::string> arguments{"remove"};
    arguments.insert(arguments.end(), c.numbers.begin(), c.numbers.end());
    const AdminResult removed = Admin(arguments);
    ASSERT_EQ(0, removed.exitStatus) << removed.standardError;
    for (const std::string& subject : c.subjects) {
      EXPECT_NE(std::string::npos, removed.standardOutput.find("\"" + subject + "\""))
          << removed.standardOutput;
    }
    for (auto [name, bytes] : {std::pair{"NEWS.ANS", &ansi}, std::pair{"NEWS.ASC", &ascii}}) {
      SCOPED_TRACE(name);
      const std::vector<std::string> blocks = Blocks(*bytes);
      std::vector<std::size_t> gone;
      // The bounds leave out the heading and the prompt. Writing index + 1 on the left avoids an
      // unsigned wrap.
      for (std::size_t index = 1; index + 1 < blocks.size(); ++index) {
        for (const std::string& subject : c.subjects) {
          // The blocks to go are found by subject, separately in each bulletin. For "Only in ANSI"
          // the ASCII bulletin has no match, so it must stay as it was.
          if (blocks[index].find(subject) != std::string::npos) gone.push_back(index);
        }
      }
      EXPECT_EQ(Without(blocks, gone), node_.Read(name));
    }
  }
}

// One posted article is copied a thousand times inside both bulletins, which spares a thousand
// door runs.
TEST_F(AdminBoardTest, ListsAndRemovesOnABoardOfAThousandArticles) {
  PostArticle(node_, "Article 0000", {"The body of one article"}, {"99"});
  std::string ansi, ascii;
  for (auto [name, bytes] : {std::pair{"NEWS.ANS", &ansi}, std::pair{"NEWS.ASC", &ascii}}) {
    const std::vector<std::string> blocks = Blocks(node_.Read(name));
    ASSERT_EQ(3u, blocks.size());
    *bytes = blocks[0];
    // Counting down puts "Article 1000" on top as the newest. Each subject has the twelve
    // characters of "Article 0000", so the drawn box keeps its width.
    for (int number = 1000; number >= 1; --number) {
      char subject[16];
      std::snprintf(subject, sizeof subject, "Article %04d", number);
      *bytes += ReplaceAll(blocks[1], "Article 0000", subject);
    }
    *bytes += blocks[2];
    node_.Write(name, *bytes);
  }
  const AdminResult list = Admin({"list"});
  ASSERT_EQ(0, list.exitStatus);
  const std::vector<std::string> rows = SplitLines(ReplaceAll(list.standardOutput, "\n", "\r\n"));
  ASSERT_EQ(1001u, rows.size());  // the heading and 1000 rows
  const std::string today = TodayText();
  // With four-digit numbers in the list, number 1 gets three blanks before it. Splitting took the
  // line break off, so it is added for the comparison with Row.
  EXPECT_EQ(Row("1", today, "1", "both", "John Smith", "Article 1000", 4),
            WithoutIds(rows[1] + "\n"));
  EXPECT_EQ(Row("1000", today, "1", "both", "John Smith", "Article 0001", 4),
            WithoutIds(rows[1000] + "\n"));

  EXPECT_EQ(0, Admin({"remove", "500"}).exitStatus);
  for (auto [name, bytes] : {std::pair{"NEWS.ANS", &ansi}, std::pair{"NEWS.ASC", &ascii}}) {
    SCOPED_TRACE(name);
    // Row n holds subject 1001 - n, so removing 500 takes "Article 0501", which is block 500 in
    // both bulletins.
    EXPECT_EQ(Without(Blocks(*bytes), {500}), node_.Read(name));
  }
}

TEST_F(AdminBoardTest, RefusesWhatItCannotDoAndChangesNothing) {
  PostArticle(node_, "Kept", {"k"}, {"99"});
  PostArticle(node_, "Also kept", {"k"}, {"99"});
  // A sysop took the empty line out between the two articles of the ASCII bulletin.
  const std::string ascii = node_.Read("NEWS.ASC");
  const std::vector<std::string> blocks = Blocks(ascii);
  // Dropping two bytes takes away the "\r\n" that ends the first article, so its box runs straight
  // into the next. The list then has three entries: the two articles of the ANSI bulletin and, as
  // number 3, the joined boxes of the ASCII one.
  node_.Write("NEWS.ASC",
              blocks[0] + blocks[1].substr(0, blocks[1].size() - 2) + blocks[2] + blocks[3]);
  // Read after the sysop's change, so the cases compare against the altered board.
  const std::string ansiBefore = node_.Read("NEWS.ANS");
  const std::string asciiBefore = node_.Read("NEWS.ASC");
  // A command line that the tool does not take ends with status 2, a
  // failure with 1.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    // Cases that leave the status out expect 1; those with a faulty command line give 2.
    int status = 1;
  };
  const std::string help = " (corvanto-admin --help shows the commands)";
  const Case cases[] = {
      {{"show", "4"}, "no article 4: the bulletins hold 3 articles"},
      {{"remove", "0"}, "no article 0: the bulletins hold 3 articles (nothing changed)"},
      {{"remove", "two"}, "not an article number or @id: two" + help, 2},
      {{"edit", "3", "--from"}, "edit: unexpected --from" + help, 2},
      {{"--textfiles=missing", "--dry-run", "remove", "1"},
       Native("missing\\NEWS.ANS: ") + SystemWordsOf(FileFault::PathNotFound)},
      {{"--dry-run=yes", "list"}, "--dry-run takes no value" + help, 2},
      {{"--textfiles"}, "--textfiles needs a value" + help, 2},
      {{"--colour", "list"}, "unknown option --colour" + help, 2},
      {{"backups", "sometimes"}, "backups: nothing, on [--keep N] or off" + help, 2},
      {{"remove", "@00000000"},
       "no article @00000000 in the bulletins (an edit gives an article a new id: list shows the "
       "ids as they stand) (nothing changed)"},
      {{"remove", "3"},
       Native("article 3 cannot be told apart in .\\NEWS.ASC") +
           ": lines 3 to 16 hold 2 boxes with no empty "
           "line between them, so they cannot be told apart (nothing changed)"},
      {{"--prefix", "n*", "remove", "1"},
       "the prefix N* holds a wildcard (? or *) and could name other boards' files: nothing "
       "changed"},
      {{"--prefix", "OTHER", "list"},
       Native("no bulletins: neither .\\OTHER.ANS nor .\\OTHER.ASC exists")},
      {{"--textfiles", "missing", "list"},
       Native("missing\\NEWS.ANS: ") + SystemWordsOf(FileFault::PathNotFound)},
      {{"restore", "20000101-000000"},
       "no backup 20000101-000000: VERSION is a name from the Version column of restore's list, "
       "as 20270104-093000 (restore without a version lists them)"},
      {{"frobnicate"}, "unknown command frobnicate" + help, 2},
      {{}, "no command given" + help, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const AdminResult run = Admin(c.arguments);
    EXPECT_EQ(c.status, run.exitStatus);
    EXPECT_EQ("corvanto-admin: " + c.message + "\n", run.standardError);
    // A refusal goes to standard error alone, so a script that reads standard output gets nothing.
    EXPECT_EQ("", run.standardOutput);
    EXPECT_EQ(ansiBefore, node_.Read("NEWS.ANS"));
    EXPECT_EQ(asciiBefore, node_.Read("NEWS.ASC"));
    // NEWS.LCK is there from the door's posts. No refused command may add a file beside it.
    EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node_.Listing());
  }
  // The articles that it can tell apart it still removes: the ANSI one of the pair.
  const AdminResult removed = Admin({"remove", "1"});
  EXPECT_EQ(0, removed.exitStatus) << removed.standardError;
  EXPECT_EQ(Without(Blocks(ansiBefore), {1}), node_.Read("NEWS.ANS"));
  EXPECT_EQ(asciiBefore, node_.Read("NEWS.ASC"));
}

// The wait's limit is shortened from 30 s to 3 for the test.
TEST_F(AdminBoardTest, WaitsOutItsLimitForANodeThatHoldsTheLockThenStops) {
  PostArticle(node_, "Kept", {"k"}, {"99"});
  const std::string ansi = node_.Read("NEWS.ANS");
  // The other node is a door of this build: it takes the lock as a run does.
  FileHandle other;
  const std::string lock = (node_.path() / "NEWS.LCK").string();
  // The lock is taken before the tool starts and held until it has ended, so the tool has to wait
  // out its limit.
  ASSERT_EQ(FileFault::None, SystemFileServices().Lock(lock, 0, other));
  SystemFileServices().StampLock(other);
  FileStatus status;
  ASSERT_EQ(FileFault::None, SystemFileServices().Status(lock, status));
  // The time is read after the stamp, because the tool reports when the lock file was last
  // modified. The first eleven characters are cut off, as the message gives the time without the
  // date.
  const std::string since = TimeText(LocalTimeOfModified(status.modified)).substr(11);
  const ScopedEnvironment shortWait("CORVANTO_TEST_WAIT", "3");
  // A steady clock keeps a change of the system time out of the measured wait.
  const auto start = std::chrono::steady_clock::now();
  const AdminResult run = Admin({"remove", "1"});
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(FileFault::None, SystemFileServices().Unlock(other));
  EXPECT_EQ(1, run.exitStatus);
  // It says whom it waits for, then what became of the wait.
  EXPECT_EQ("corvanto-admin: another node holds NEWS.LCK since " + since +
                "; waiting\ncorvanto-admin: failed locking the bulletins " + lock +
                ": another run held the bulletins' lock for 3 s (\"Permission denied\" at "
                "1600:0050); nothing was changed\n",
            run.standardError);
  // The lower bound leaves a little room below 3 s for timing. The upper one allows for a slow
  // machine and still lies well under 30 s, so it shows that the shortened limit was used.
  EXPECT_GT(waited, 2.9);
  EXPECT_LT(waited, 15.0);
  EXPECT_EQ(ansi, node_.Read("NEWS.ANS"));
}

TEST_F(AdminBoardTest, KeepsRotatedBackupsOnceTurnedOnAndRestoresThem) {
  PostArticle(node_, "One", {"1"}, {"99"});
  EXPECT_EQ("no backups kept (corvanto-admin backups on keeps them)\n",
            Admin({"restore"}).standardOutput);
  const AdminResult on = Admin({"backups", "on", "--keep", "2"});
  EXPECT_EQ(0, on.exitStatus) << on.standardError;
  EXPECT_EQ(Native("backups on for .\\NEWS: every commit keeps the pair it replaces, the last 2\n"),
            on.standardOutput);
  EXPECT_EQ("keep 2\r\n", node_.Read("NEWS.BAK"));

  PostArticle(node_, "Two", {"2"}, {"99"});         // keeps the pair of One
  PostArticle(node_, "Three", {"3"}, {"99"});       // keeps the pair of One and Two
  EXPECT_EQ(0, Admin({"remove", "1"}).exitStatus);  // keeps the pair of One to Three; One goes
  Names backups;
  for (const std::string& name : node_.Listing()) {
    // The dot at the end keeps the setting file NEWS.BAK itself out of the count.
    if (name.starts_with("NEWS.BAK.")) backups.push_back(name);
  }
  // Three commits each kept a pair, but the limit is 2, so the oldest pair has gone. Two pairs of
  // two files are four.
  ASSERT_EQ(4u, backups.size()) << testing::PrintToString(node_.Listing());

  const AdminResult versions = Admin({"restore"});
  EXPECT_EQ(0, versions.exitStatus);
  const std::vector<std::string> rows =
      SplitLines(ReplaceAll(versions.standardOutput, "\n", "\r\n"));
  ASSERT_EQ(3u, rows.size()) << versions.standardOutput;
  EXPECT_EQ("Version              Time                 Articles  Files", rows[0]);
  // The newest version comes first: the three articles from before the removal, then the two from
  // before "Three" was posted.
  EXPECT_NE(std::string::npos, rows[1].find("         3  ANSI and ASCII")) << rows[1];
  EXPECT_NE(std::string::npos, rows[2].find("         2  ANSI and ASCII")) << rows[2];

  // The pair of One and Two comes back; the pair it replaces is kept first.
  const std::string version = rows[2].substr(0, rows[2].find(' '));
  const AdminResult restored = Admin({"restore", version});
  EXPECT_EQ(0, restored.exitStatus) << restored.standardError;
  EXPECT_EQ("restored " + version + Native(": .\\NEWS.ANS and .\\NEWS.ASC\n"),
            restored.standardOutput);
  EXPECT_EQ(2u, Blocks(node_.Read("NEWS.ANS")).size() - 2);
  EXPECT_NE(std::string::npos, node_.Read("NEWS.ASC").find("Two"));
  const AdminResult after = Admin({"restore"});
  EXPECT_NE(std::string::npos, after.standardOutput.find("         2  ANSI and ASCII"));
  // The restore kept the pair it replaced, which would make three versions. The limit still holds,
  // so the list stays at a heading and two rows.
  EXPECT_EQ(3u, SplitLines(ReplaceAll(after.standardOutput, "\n", "\r\n")).size());

  // Off: no more pairs are kept; those kept stay.
  EXPECT_EQ(0, Admin({"backups", "off"}).exitStatus);
  EXPECT_FALSE(node_.Has("NEWS.BAK"));
  const std::size_t files = node_.Listing().size();
  PostArticle(node_, "Four", {"4"}, {"99"});
  EXPECT_EQ(files, node_.Listing().size());
}

TEST_F(AdminBoardTest, PreviewsAndDrawsTheBulletinAsACallerSeesIt) {
  CopyFixture(node_, "worked-example/after");
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    // The fixture has a placeholder for the date, and a fixed one makes the output the same on any
    // day.
    node_.Write(name, ReplaceAll(node_.Read(name), "@DATE@", "01-02-1993"));
  }
  const AdminResult ascii = Admin({"preview", "--ascii"});
  EXPECT_EQ(0, ascii.exitStatus);
  const std::string line = "\xE2\x94\x80";  // ─
  std::string rule;
  // Each line character is three bytes in UTF-8, so the cut to 47 * 3 bytes below takes 47 whole
  // characters.
  for (int count = 0; count < 67; ++count) rule += line;
  // The comparison stops before the first upright line, so it covers the heading and the top edge
  // of the box.
  EXPECT_EQ(
      "Corvanto by Marbelthorn                       Press [S] to Stop or [P] to Pause\n\n"
      "               \xE2\x94\x8C" +
          line + line + line + line + line + line + line + line + line +
          "\xE2\x94\x90\n"
          "     \xE2\x94\x8C" +
          line + line + line + line + line + line + line + line + line +
          "\xE2\x94\xA4  Hello  \xE2\x94\x9C" + rule.substr(0, 47 * 3) + "\xE2\x94\x90\n     ",
      ascii.standardOutput.substr(0, ascii.standardOutput.find("\xE2\x94\x82")));
  EXPECT_EQ(std::string::npos, ascii.standardOutput.find('\x01'));
  EXPECT_EQ(std::string::npos, ascii.standardOutput.find('\x0C'));

  const AdminResult ansi = Admin({"preview"});
  // The escape sequences set bright yellow on blue for the border and bright cyan on blue for the
  // text inside it.
  EXPECT_NE(std::string::npos,
            ansi.standardOutput.find("\x1B[0;1;33;44m\xE2\x94\x82 \x1B[0;1;36;44mWorld"));
  const AdminResult html = Admin({"html", "-o", "page.html"});
  EXPECT_EQ(0, html.exitStatus) << html.standardError;
  // Writing to a file must give the same bytes as printing the page.
  EXPECT_EQ(Admin({"html"}).standardOutput, node_.Read("page.html"));
}

}  // namespace
}  // namespace corvanto
