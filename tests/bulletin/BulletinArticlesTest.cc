/*
 * Checks how a bulletin's bytes are cut into header, articles and closing part, and what is built
 * on those cuts: telling texts apart, copying without removed articles, and pairing the ANSI with
 * the ASCII bulletin. The tests mostly draw boxes with AsciiArticle and Joined, or load a worked
 * example, and pass the bytes to ReadArticles, which stores them in memory and gathers what
 * ArticleReader and MapBulletin make of them. ExpectCovered then holds the two results against
 * each other. The last test compares the same cuts with those of ScanPreviousBulletin, so that the
 * tool and the door agree on where an article ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/AdminSamples.h"
#include "admin/ArticleIndex.h"
#include "bulletin/BulletinArticles.h"
#include "bulletin/BulletinScan.h"
#include "support/FaultyFileServices.h"
#include "support/MemoryFileServices.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Loads a fixture and puts a fixed date in place of its mark. It is the date that AsciiArticle
// writes too, so one expected date serves both kinds of case.
std::string WorkedExample(const char* name) {
  std::string bytes = ReadBytes(fs::path(CORVANTO_FIXTURES) / "worked-example" / "after" / name);
  const std::size_t at = bytes.find("@DATE@");
  // The 6 is the length of the mark. Only the first mark is replaced, and a fixture without one is
  // returned as it is.
  if (at != std::string::npos) bytes.replace(at, 6, "01-02-1993");
  return bytes;
}

// A bulletin read whole by the tool's reader, every article with its text.
struct BulletinArticles {
  // Byte offset just past the header, where the first article begins if there is one.
  std::int64_t headerEnd = 0;
  std::vector<BulletinArticle> articles;
  // Byte offset where the last article ends; with no article it equals headerEnd.
  std::int64_t closingStart = 0;
  std::vector<std::string> problems;
  BulletinMap map;  // as the tool maps the same bytes
};

// Reads `bytes` as the bulletin NEWS.ASC, served `readLimit` bytes a read
// at most (0: as much as is asked for).
BulletinArticles ReadArticles(const std::string& bytes, std::size_t readLimit = 0) {
  // The reader and MapBulletin are given only a file name, so this object has to exist before they
  // open it and stay until they are done.
  MemoryFileServices files;
  files.SetReadLimit(readLimit);
  EXPECT_TRUE(files.Put("NEWS.ASC", bytes));
  BulletinArticles read;
  ArticleReader reader("NEWS.ASC", ArticleReader::Keep::Text);
  read.headerEnd = reader.headerEnd();
  BulletinArticle article;
  while (reader.Next(article)) read.articles.push_back(article);
  // Asked for only once Next has returned false, when the reader has gone past the last article.
  read.closingStart = reader.closingStart();
  read.problems = reader.problems();
  read.map = MapBulletin("NEWS.ASC");
  // The reader is still in scope here, so this shows that it gives up its file by the end of its
  // reading and does not wait for its destructor.
  EXPECT_EQ(0u, files.OpenHandles());
  return read;
}

// The header, the articles and the closing part cover the file, in order,
// and the map holds the same articles.
void ExpectCovered(const BulletinArticles& read, std::size_t size) {
  // Walks the offsets as a chain: each article must start exactly where the one before it ended,
  // so a gap or an overlap of a single byte fails at the next article.
  std::int64_t at = read.headerEnd;
  for (const BulletinArticle& article : read.articles) {
    EXPECT_EQ(at, article.start);
    at = article.end;
  }
  EXPECT_EQ(at, read.closingStart);
  // Equal when nothing follows the last article, as with /ENTERALL; for an empty file both are 0.
  EXPECT_LE(read.closingStart, static_cast<std::int64_t>(size));
  EXPECT_EQ(read.headerEnd, read.map.headerEnd);
  EXPECT_EQ(read.closingStart, read.map.closingStart);
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(read.articles.size(), read.map.articles.size());
  for (std::size_t index = 0; index < read.articles.size(); ++index) {
    EXPECT_EQ(read.articles[index].end, read.map.articles[index].end);
    EXPECT_EQ(read.articles[index].text.check, read.map.articles[index].text.check);
    EXPECT_EQ(read.articles[index].recognised, read.map.articles[index].recognised);
  }
}

// The three expected lists run in parallel, one entry for each article, in file order. A box is
// read back to its subject, poster, date and body whatever its width. An escape sequence in a
// subject is taken out, while the control byte 01h in a name stays.
TEST(ReadArticles, ReadsTheBoxesOfBulletinsAsTheDoorDrawsThem) {
  // Four bytes more than the 66 a row is padded to. Repeat gives nothing for a negative count, so
  // the right edge moves four columns out and the row must still be read as part of the box.
  const std::string body70(70, 'x');
  // Longer than the 52 columns shared by subject and filler: 52 - 60 is negative, so the filler to
  // the right of the subject disappears altogether.
  const std::string subject60(60, 'S');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> subjects;
    std::vector<std::string> posters;
    std::vector<std::size_t> bodyLines;
  };
  const Case cases[] = {
      {"the worked example, ANSI", WorkedExample("NEWS.ANS"), {"Hello"}, {"John Smith"}, {1}},
      {"the worked example, ASCII", WorkedExample("NEWS.ASC"), {"Hello"}, {"John Smith"}, {1}},
      {"three articles",
       Joined({{kAsciiHeader, ""},
               AsciiArticle("Third", {"c"}, "C"),
               AsciiArticle("Second", {"b", "", "b2"}, "B"),
               AsciiArticle("First", {}, "A"),
               {kAsciiClosing}}),
       {"Third", "Second", "First"},
       {"C", "B", "A"},
       {1, 3, 0}},
      {"an empty subject and a subject of 60 bytes",
       Joined({{kAsciiHeader, ""},
               AsciiArticle("", {"a"}, "P"),
               AsciiArticle(subject60, {"b"}, "Q"),
               {kAsciiClosing}}),
       {"", subject60},
       {"P", "Q"},
       {1, 1}},
      {"a body line longer than the box, a long name",
       Joined({{kAsciiHeader, ""},
               AsciiArticle("Long", {body70}, std::string(50, 'N')),
               {kAsciiClosing}}),
       {"Long"},
       {std::string(50, 'N')},
       {1}},
      {"a caller's escape sequence and control byte, as older versions kept them",
       Joined({{kAsciiHeader, ""},
               AsciiArticle("\x1B[5mBlink",
                            {"\x1B[2J\x0C"
                             "cleared"},
                            "X\x01Y"),
               {kAsciiClosing}}),
       {"Blink"},
       {"X\x01Y"},
       {1}},
      {"/NOPOST: no posted-by rows",
       Joined({{kAsciiHeader, ""}, AsciiArticle("Quiet", {"one", "two"}, ""), {kAsciiClosing}}),
       {"Quiet"},
       {""},
       {2}},
      {"/ENTERALL: the pause after the border, no closing prompt",
       Joined({{"\x0C\x05"
                "Corvanto by Marbelthorn" +
                    Repeat(26, ' ') + "Press [Enter] after each entry",
                ""},
               AsciiArticle("Paused", {"p"}, "E", kEnterPause),
               AsciiArticle("Earlier", {"q"}, "F", kEnterPause)}),
       {"Paused", "Earlier"},
       {"E", "F"},
       {1, 1}},
      {"the oldest article without its end, as a run after /NOENTER leaves it",
       Joined({{kAsciiHeader, ""},
               AsciiArticle("Newer", {"n"}, "N"),
               [] {
                 Lines lines = AsciiArticle("Oldest", {"o"}, "O");
                 // Takes off the empty line that AsciiArticle puts last, so the closing prompt
                 // follows the bottom border directly. The box must still be given as an article.
                 lines.pop_back();
                 return lines;
               }(),
               {kAsciiClosing}}),
       {"Newer", "Oldest"},
       {"N", "O"},
       {1, 1}},
      {"only the header and the closing prompt",
       Joined({{kAsciiHeader, "", kAsciiClosing}}),
       {},
       {},
       {}},
      {"only the header", Joined({{kAsciiHeader, ""}}), {}, {}, {}},
      {"an empty file", "", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Served a few bytes a read too, so that lines and blocks end at every
    // place of a read.
    for (const std::size_t readLimit : {std::size_t{0}, std::size_t{7}}) {
      SCOPED_TRACE(readLimit);
      const BulletinArticles read = ReadArticles(c.bytes, readLimit);
      // Fatal, since the index below also runs through the expected lists.
      ASSERT_EQ(c.subjects.size(), read.articles.size());
      for (std::size_t index = 0; index < read.articles.size(); ++index) {
        const BulletinArticle& article = read.articles[index];
        EXPECT_TRUE(article.recognised) << article.problem;
        EXPECT_EQ(c.subjects[index], article.box.subject);
        EXPECT_EQ(c.posters[index], article.box.poster);
        // Poster and date stand in one row, so an article without a poster has no date either.
        EXPECT_EQ(c.posters[index].empty() ? "" : "01-02-1993", article.box.date);
        EXPECT_EQ(c.bodyLines[index], article.box.bodyLines);
        // Keep::Text keeps the body lines themselves, so the kept lines must agree with the count.
        // Empty lines inside a box count too: "b", "", "b2" make 3.
        EXPECT_EQ(c.bodyLines[index], article.box.body.size());
      }
      EXPECT_EQ(std::vector<std::string>{}, read.problems);
      ExpectCovered(read, c.bytes.size());
    }
  }
}

// The reader reads a bulletin once: the text of each article comes from the
// bytes its scan read. Only an article too long to wait in memory is read
// again, and the articles are the same either way.
TEST(ReadArticles, ReadsTheFileOnceAndOnlyAnArticleTooLongToKeepAgain) {
  // Made once outside the table because of its size. It goes into the middle article, so that the
  // reader has to carry on correctly after coming back from it.
  const std::vector<std::string> hugeBody(80000, std::string(66, 'x'));
  struct Case {
    const char* name;
    std::vector<std::string> body;  // of the middle article
    bool readOnce;
  };
  const Case cases[] = {
      {"small articles", {"m"}, true},
      {"an article of 5.7 MB", hugeBody, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bytes = Joined({{kAsciiHeader, ""},
                                      AsciiArticle("Newest", {"n"}, "N"),
                                      AsciiArticle("Middle", c.body, "M"),
                                      AsciiArticle("Oldest", {"o"}, "O"),
                                      {kAsciiClosing}});
    dir.Write("NEWS.ASC", bytes);
    // Counts the bytes read from each file by name, which is why the bulletin is on disk here and
    // is opened by its full path.
    FaultyFileServices counting;
    ArticleReader reader((dir.path() / "NEWS.ASC").string(), ArticleReader::Keep::Text);
    std::vector<BulletinArticle> articles;
    BulletinArticle article;
    while (reader.Next(article)) articles.push_back(article);
    ASSERT_EQ(3u, articles.size());
    EXPECT_EQ("Newest", articles[0].box.subject);
    EXPECT_EQ("Middle", articles[1].box.subject);
    EXPECT_EQ("Oldest", articles[2].box.subject);
    EXPECT_EQ(c.body.size(), articles[1].box.body.size());
    // The article after the long one shows that reading back did not lose the reader's place in
    // the file.
    EXPECT_TRUE(articles[2].recognised) << articles[2].problem;
    const std::int64_t read = counting.BytesReadFrom((dir.path() / "NEWS.ASC").string());
    // One pass reads exactly the size of the file. With the long article the total must exceed
    // that, but stay within twice the size: what is read again is at most one more file's worth.
    if (c.readOnce) {
      EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), read);
    } else {
      EXPECT_GT(read, static_cast<std::int64_t>(bytes.size()));
      EXPECT_LE(read, 2 * static_cast<std::int64_t>(bytes.size()));
    }
  }
}

TEST(ReadArticles, AnAnsiAndAnAsciiBulletinOfOneRunHoldTheSameArticle) {
  const BulletinArticles ansi = ReadArticles(WorkedExample("NEWS.ANS"));
  const BulletinArticles ascii = ReadArticles(WorkedExample("NEWS.ASC"));
  ASSERT_EQ(1u, ansi.articles.size());
  ASSERT_EQ(1u, ascii.articles.size());
  // The ANSI text must equal the ASCII one although only their words are the same, not their
  // bytes. ArticleId is given nothing but this text, so both bulletins show the article under one
  // id.
  EXPECT_EQ(ascii.articles[0].text, ansi.articles[0].text);
  EXPECT_EQ((Lines{"World"}), ansi.articles[0].box.body);
  // Sysops' scripts keep ids: the id of this article stays what it was.
  EXPECT_EQ("5324ac55", ArticleId(ansi.articles[0].text));
}

// Equality of ArticleText ignores escape sequences and blanks at the end of a line, but not a
// changed byte, the order of bytes or where a line ends. An LF inside a line counts as a line end.
TEST(ReadArticles, TellsTextsApartByTheirLinesWithoutEscapes) {
  struct Case {
    const char* name;
    Lines first;
    Lines second;
    bool same;
  };
  // In the first case the escapes go, leaving "a b" and three blanks, and then the blanks go,
  // leaving "a b". In the second, 1234567, 89abcdef and 0123456 join up across the removed
  // escapes, and the lone ESC at the end adds nothing.
  const Case cases[] = {
      {"colours and blanks at the ends", {"a \x1B[1;33mb\x1B[0m   ", "c"}, {"a b", "c"}, true},
      {"escapes across eight-byte steps and at the end",
       {"1234567\x1B[0m89abcdef\x1B[1;44;33m0123456\x1B"},
       {"123456789abcdef0123456"},
       true},
      {"ESC and the one byte after it", {"ab\x1BXcd"}, {"abcd"}, true},
      {"an escape's final byte is no parameter", {"\x1B[12;3mX"}, {"X"}, true},
      {"one byte apart", {"abcdefghijklmnop"}, {"abcdefghijklmnoq"}, false},
      {"the bytes of a line in another order", {"abcdefgh"}, {"hgfedcba"}, false},
      {"a line more", {"a"}, {"a", "a"}, false},
      {"seven bytes and one", {"abcdefg", "h"}, {"abcdefgh"}, false},
      {"the same text in other lines", {"a\nb"}, {"a", "b"}, true},
      {"a long text in other lines",
       {"The quick brown fox jumps over\nthe lazy dog, twice over and more"},
       {"The quick brown fox jumps over", "the lazy dog, twice over and more"},
       true},
      {"a text longer than a read's buffer in other lines",
       {std::string(3000, 'x') + "\n" + std::string(3000, 'y')},
       {std::string(3000, 'x'), std::string(3000, 'y')},
       true},
      {"a long text one byte apart at its end",
       {"The quick brown fox jumps over the lazy dog, twice over and more"},
       {"The quick brown fox jumps over the lazy dog, twice over and mord"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the lines between a header and one empty line, with no box around them. Such a block
    // still comes back as an article with its text, so the comparison needs no frame.
    const auto text = [](const Lines& lines) {
      std::string bytes = kAsciiHeader + "\r\n\r\n";
      for (const std::string& line : lines) bytes += line + "\r\n";
      bytes += "\r\n";
      const BulletinArticles read = ReadArticles(bytes);
      EXPECT_EQ(1u, read.articles.size());
      // Without this check a failed expectation above would go on to index an empty list.
      return read.articles.empty() ? ArticleText{} : read.articles[0].text;
    };
    EXPECT_EQ(c.same, text(c.first) == text(c.second));
  }
}

// What the reader cannot take for a box is still reported by its lines, counted from 1 for the
// header, so that a sysop can find the place.
TEST(ReadArticles, SaysWhereItCannotTellArticlesApart) {
  Lines merged = AsciiArticle("One", {"a"}, "A");
  merged.pop_back();  // a sysop took out the empty line between two articles
  const Lines second = AsciiArticle("Two", {"b"}, "B");
  merged.insert(merged.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t articles;
    const char* problem;  // of the first article, or of the bulletin when it has none
  };
  const Case cases[] = {
      {"two boxes with no empty line between them",
       Joined({{kAsciiHeader, ""}, merged, {kAsciiClosing}}), 1,
       "lines 3 to 16 hold 2 boxes with no empty line between them, so they cannot be told "
       "apart"},
      {"a block of plain text", Joined({{kAsciiHeader, "", "Welcome to the board", ""}}), 1,
       "line 3 begins a block too short to be a box"},
      {"a box whose row lost its edge",
       Joined({{kAsciiHeader, ""},
               {Repeat(15, ' ') + "\xDA\xC4\xC4\xC4\xC4\xC4\xBF",
                Repeat(5, ' ') + "\xDA" + Repeat(9, '\xC4') + "\xB4  X  \xC3" + Repeat(51, '\xC4') +
                    "\xBF",
                Repeat(5, ' ') + "\xB3" + Repeat(9, ' ') + "\xC0\xC4\xC4\xC4\xC4\xC4\xD9" +
                    Repeat(51, ' ') + "\xB3",
                Repeat(5, ' ') + "\xB3 edited by hand",
                Repeat(5, ' ') + "\xC0" + Repeat(67, '\xC4') + "\xD9", ""}}),
       1, "line 6 is not a row of a box"},
      {"lines with no empty line after them",
       Joined({{kAsciiHeader, "", "Welcome", "to the board", kAsciiClosing}}), 0,
       "lines 3 to 4 follow the last article with no empty line to end them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BulletinArticles read = ReadArticles(c.bytes);
    ASSERT_EQ(c.articles, read.articles.size());
    // A block ended by an empty line is an article and carries its own problem. Lines with no such
    // end that are no box make no article: they fall to the closing part, and the bulletin carries
    // the problem.
    if (c.articles > 0) {
      EXPECT_FALSE(read.articles[0].recognised);
      EXPECT_EQ(c.problem, read.articles[0].problem);
    } else {
      EXPECT_EQ((Lines{c.problem}), read.problems);
    }
    // Unrecognised blocks are covered like the others, so no byte of the file drops out of the
    // map.
    ExpectCovered(read, c.bytes.size());
  }
}

TEST(ReadArticles, EndsLinesAndArticlesAsTheDoorsScanDoes) {
  // A lone LF stays in its line; 00h is dropped, so a line of 00h ends an
  // article; an escape sequence makes a line text; 1Ah ends the file.
  const Lines box = AsciiArticle("Box", {"text\nwith an LF"}, "A");
  std::string bytes = kAsciiHeader + "\r\n\r\n";
  // Stops one short of the box's last line, the empty one, so that the line of 00h bytes added
  // next has to end the article in its place.
  for (std::size_t index = 0; index + 1 < box.size(); ++index) bytes += box[index] + "\r\n";
  // The length is given because the literal would otherwise end at its first 00h and add nothing.
  bytes += std::string("\0\0", 2) + "\r\n";
  // The escape line looks empty on a screen but counts as text, so it opens a second article,
  // which the empty line after it ends. What follows 1Ah must not turn into further articles.
  bytes += "\x1B[0m\r\n" + Joined({{"", kAsciiClosing}}) + "\x1A" + "after the end mark\r\n";
  const BulletinArticles read = ReadArticles(bytes);
  ASSERT_EQ(2u, read.articles.size());
  EXPECT_TRUE(read.articles[0].recognised) << read.articles[0].problem;
  EXPECT_EQ((Lines{"text\nwith an LF"}), read.articles[0].box.body);
  EXPECT_FALSE(read.articles[1].recognised);  // the ESC line, ended by the empty line after it
  EXPECT_EQ(static_cast<std::int64_t>(bytes.find(kAsciiClosing)), read.closingStart);
  ExpectCovered(read, bytes.size());
}

// Removal works on byte ranges from the map, so header, closing part and remaining articles must
// come out byte for byte.
TEST(CopyWithoutArticles, LeavesOutTheRemovedArticlesAndKeepsEveryOtherByte) {
  const Lines first = AsciiArticle("First", {"1"}, "A");
  const Lines second = AsciiArticle("Second", {"2"}, "B");
  const Lines third = AsciiArticle("Third", {"3"}, "C");
  const std::string header = Joined({{kAsciiHeader, ""}});
  // The end mark and the bytes after it belong to the closing part here: the copy runs to the size
  // it is given and does not stop at 1Ah.
  const std::string closing = Joined({{kAsciiClosing}}) + "\x1A" + "tail";
  const std::string bytes = header + Joined({first}) + Joined({second}) + Joined({third}) + closing;
  const BulletinArticles read = ReadArticles(bytes);
  struct Case {
    // Indexes into the map's articles, 0 being the first in the file, in rising order.
    std::vector<std::size_t> removed;
    std::string expected;
  };
  const Case cases[] = {
      {{1}, header + Joined({first}) + Joined({third}) + closing},
      {{0, 2}, header + Joined({second}) + closing},
      {{0, 1, 2}, header + closing},
      {{}, bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.removed));
    MemoryFileServices files;
    // Five bytes a read is less than any range copied here, so each range has to be put together
    // from several reads.
    files.SetReadLimit(5);
    ASSERT_TRUE(files.Put("NEWS.ASC", bytes));
    TextFile from = OpenInput("NEWS.ASC");
    TextFile to = OpenOutput("NEW.ASC");
    // The map was made from an earlier copy of the same bytes. Its offsets hold only as long as
    // the file has not changed since.
    CopyWithoutArticles(from, read.map, static_cast<std::int64_t>(bytes.size()), c.removed, to);
    CloseFile(from);
    CloseFile(to);
    std::string written;
    ASSERT_TRUE(files.Get("NEW.ASC", written));
    EXPECT_EQ(c.expected, written);
  }
}

// The index merges both bulletins into one list that keeps the order of each. Where they differ
// between two shared articles, the ANSI one comes first: c, b2, a against c, b, a gives c, b2, b,
// a. A copy too many stays single, as the second x does.
TEST(IndexArticles, PairsTheArticlesThatBothBulletinsHoldAndKeepsTheRest) {
  const auto bulletin = [](const std::vector<std::string>& subjects) {
    std::vector<std::vector<std::string>> parts{{kAsciiHeader, ""}};
    for (const std::string& subject : subjects) parts.push_back(AsciiArticle(subject, {"b"}, "P"));
    parts.push_back({kAsciiClosing});
    return ReadArticles(Joined(parts));
  };
  struct Case {
    const char* name;
    std::vector<std::string> ansi;
    std::vector<std::string> ascii;
    std::vector<std::string> expected;  // subject and where: A ANSI only, S ASCII only, B both
  };
  const Case cases[] = {
      {"the same", {"c", "b", "a"}, {"c", "b", "a"}, {"c B", "b B", "a B"}},
      {"a run with /ANSI", {"d", "c", "b"}, {"c", "b", "a"}, {"d A", "c B", "b B", "a S"}},
      {"a run with /ASCII", {"c", "b"}, {"d", "c", "b"}, {"d S", "c B", "b B"}},
      {"an article edited in one",
       {"c", "b2", "a"},
       {"c", "b", "a"},
       {"c B", "b2 A", "b S", "a B"}},
      {"the same article twice", {"x", "x", "y"}, {"x", "y"}, {"x B", "x A", "y B"}},
      {"one bulletin empty", {}, {"b", "a"}, {"b S", "a S"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BulletinArticles ansi = bulletin(c.ansi);
    const BulletinArticles ascii = bulletin(c.ascii);
    std::vector<std::string> got;
    for (const IndexEntry& entry : IndexArticles(ansi.map, ascii.map)) {
      // An entry holds a position in one bulletin or in both. The ASCII one is used only when
      // there is no ANSI one, so an entry with neither would break this line.
      const BulletinArticle& article =
          entry.ansi ? ansi.articles[*entry.ansi] : ascii.articles[*entry.ascii];
      got.push_back(article.box.subject + (entry.ansi && entry.ascii ? " B"
                                           : entry.ansi              ? " A"
                                                                     : " S"));
    }
    EXPECT_EQ(c.expected, got);
  }
}

TEST(IndexArticles, PairsLargeBulletinsThatDifferAtBothEnds) {
  // A new article on top of the ANSI one and an old one left at the bottom of
  // the ASCII one: too many to compare each with each, paired all the same.
  constexpr int kArticles = 3000;
  std::vector<std::vector<std::string>> ansiParts{{kAsciiHeader, ""}, AsciiArticle("new", {}, "P")};
  std::vector<std::vector<std::string>> asciiParts{{kAsciiHeader, ""}};
  for (int number = 1; number <= kArticles; ++number) {
    // The same lines go into both bulletins, so these articles have equal texts; the number as
    // subject keeps them apart from one another.
    const std::vector<std::string> article = AsciiArticle(std::to_string(number), {}, "P");
    ansiParts.push_back(article);
    asciiParts.push_back(article);
  }
  asciiParts.push_back(AsciiArticle("old", {}, "P"));
  const BulletinArticles ansi = ReadArticles(Joined(ansiParts));
  const BulletinArticles ascii = ReadArticles(Joined(asciiParts));
  const std::vector<IndexEntry> index = IndexArticles(ansi.map, ascii.map);
  // The 3000 shared articles make one entry each, and the two single ones bring the list to 3002.
  // Comparing each with each would take 3001 times 3001 steps, about nine million.
  ASSERT_EQ(static_cast<std::size_t>(kArticles) + 2, index.size());
  EXPECT_TRUE(index.front().ansi && !index.front().ascii);
  EXPECT_TRUE(!index.back().ansi && index.back().ascii);
  for (std::size_t number = 1; number <= kArticles; ++number) {
    ASSERT_TRUE(index[number].ansi && index[number].ascii) << number;
    // The new article holds ANSI position 0 and entry 0, so the ANSI positions equal the entry
    // number and the ASCII ones lag by one: entry 1 pairs ANSI 1 with ASCII 0.
    EXPECT_EQ(number, *index[number].ansi);
    EXPECT_EQ(number - 1, *index[number].ascii);
  }
}

}  // namespace
}  // namespace corvanto

namespace corvanto {
namespace {

// What the door's scan carries over: the bytes from start up to end, and the number of the line
// after the last one carried. Comparable as a whole, so that two scans can be checked for the same
// result.
struct ScanEnd {
  std::size_t limit = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const ScanEnd&, const ScanEnd&) = default;
};

// Runs the door's scan on NEWS.ASC as the caller has stored it; the caller's file services must be
// in place.
ScanEnd DoorScan(float retainCount, bool noEnter) {
  PreviousBulletin previous;
  ScanEnd scan;
  ScanPreviousBulletin("NEWS.ASC", retainCount, noEnter, previous, scan.limit);
  scan.start = previous.carryStart;
  scan.end = previous.carryEnd;
  return scan;
}

// For each number of articles that can be carried, the door's scan must stop at the very byte and
// line where the reader ends that article. If they differed, the tool would cut an article
// elsewhere than the door does.
TEST(ReadArticles, EndsEachArticleWhereTheDoorsScanEndsIt) {
  const std::string box = Joined({AsciiArticle("Box", {"b"}, "P")});
  const std::string header = Joined({{kAsciiHeader, ""}});
  const std::string closing = Joined({{kAsciiClosing}});
  const auto unended = [&](const std::string& article) {
    // Drops the two bytes of the last CR LF, which are the whole of the empty line. This holds
    // only for an article that ends with one.
    return article.substr(0, article.size() - 2);  // without its empty line
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"the worked example", WorkedExample("NEWS.ANS")},
      {"three boxes", header + box + box + box + closing},
      {"a lone LF in a row", header + ReplaceAll(box, "\xB3 b", "\xB3 b\nc") + box + closing},
      {"LF, 00h, CR: the CR stays in the line",
       header + ReplaceAll(box, "\xB3 b", std::string("\xB3 b\n\0\r", 6)) + "\r\n" + box + closing},
      {"CR, 00h, LF: the LF is part of the line end",
       header + ReplaceAll(box, "\r\n", std::string("\r\0\n", 3)) + box + closing},
      {"a line of 00h ends an article", header + unended(box) + std::string("\0\0\r\n", 4) + box},
      {"blanks end an article", header + unended(box) + "   \r\n" + box + closing},
      {"a CR alone ends a line", header + ReplaceAll(box, "\r\n", "\r") + box + closing},
      {"1Ah ends the file", header + box + "\x1A" + box + closing},
      {"the oldest article without its end", header + box + unended(box) + closing},
      {"the oldest article ends the file", header + box + unended(box)},
      {"plain text after the last end", header + box + "Welcome\r\nto the board\r\n" + closing},
      {"no article end at all", header + "a\r\nb\r\nc"},
      {"only the header", header},
      {"a single line", "only\r\n"},
  };
  for (const Case& c : cases) {
    for (const std::size_t readLimit : {std::size_t{0}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(readLimit) + " bytes a read");
      const BulletinArticles read = ReadArticles(c.bytes, readLimit);
      // The file services inside ReadArticles are gone by now, so the bytes are stored again for
      // the scan, with the same read limit.
      MemoryFileServices files;
      files.SetReadLimit(readLimit);
      ASSERT_TRUE(files.Put("NEWS.ASC", c.bytes));
      // The articles that end with an empty line: all but perhaps the oldest.
      std::size_t ended = 0;
      while (ended < read.articles.size() &&
             read.articles[ended].lastLine - read.articles[ended].firstLine ==
                 read.articles[ended].lines.size()) {
        ++ended;
      }
      // Only the last article in the file may lack its end.
      ASSERT_GE(ended + 1, read.articles.size());
      for (std::size_t count = 1; count <= ended; ++count) {
        SCOPED_TRACE("retain count " + std::to_string(count + 1));
        // A retain count leaves room for the new article, so it carries one fewer than it says: 2
        // carries the first article alone, and the scan must end where articles[0] ends.
        const ScanEnd scan = DoorScan(static_cast<float>(count + 1), false);
        EXPECT_EQ(read.headerEnd, scan.start);
        EXPECT_EQ(read.articles[count - 1].end, scan.end);
        EXPECT_EQ(read.articles[count - 1].lastLine + 1, scan.limit);
      }
      // No article end after the last one: a count that carries one more
      // carries all there is.
      const ScanEnd all = DoorScan(1e9f, false);
      EXPECT_EQ(all, DoorScan(static_cast<float>(ended + 2), false));
      if (ended < read.articles.size()) {
        const std::int64_t oldestEnd = read.articles.back().end;
        // With noEnter false the scan takes the file's last line for the closing prompt and does
        // not carry it. That suits a file that has a prompt, but not one that ends with the
        // article itself, so the end may match either scan.
        EXPECT_TRUE(oldestEnd == all.end || oldestEnd == DoorScan(1e9f, true).end) << oldestEnd;
      }
    }
  }
}

}  // namespace
}  // namespace corvanto
