/*
 * Checks how the poster's name is made from a first and a last name, on texts alone through
 * PosterNameOf and then through ReadPosterName on a drop file. Two case rules are covered: the
 * default one, which raises the first byte of each name and lowers the other letters, and
 * NameCase::AsWritten, which leaves a name in mixed case alone. ReadPosterName takes no path and
 * looks for DORINFO1.DEF in the current directory, so each test that reads makes its TempDir first
 * and writes the file there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/PosterIdentity.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

// The order matters: " FIRST" has its blank raised, which changes nothing, and its letters
// lowered, and only then loses the blank, so "first" comes out. The names are joined by one blank,
// which stays when the first name is empty (" Last") but goes when the last name is ("First").
TEST(PosterNameOf, CapitalisesThenTrimsEachName) {
  struct Case {
    Text firstName;
    Text lastName;
    Text posterName;
  };
  const Case cases[] = {
      {"FIRST", "LAST", "First Last"},
      {"first", "", "First"},
      {"FIRST", "   ", "First"},
      {"TWO WORDS", "AND MORE", "Two words And more"},
      {" FIRST", "LAST", "first Last"},  // the leading blank is the byte raised
      {"", "LAST", " Last"},
      {"", "", ""},
      {"mcDONALD", "o'BRIEN", "Mcdonald O'brien"},
      {"a", "b", "A B"},
      {"FIRST  ", " LAST ", "First last"},
      {"\x90LAN", "", "\x90lan"},  // CP437 letters are left as they are
  };
  for (const Case& c : cases) {
    // The bar shows where the first name ends, so that blanks at the ends of either name can be
    // told apart in a failure message.
    SCOPED_TRACE(c.firstName.bytes() + "|" + c.lastName.bytes());
    EXPECT_EQ(c.posterName, PosterNameOf(c.firstName, c.lastName));
  }
}

// Each name is trimmed first and then judged by itself: one with both capitals and small letters
// stays as it is, one in a single case is capitalised word by word. Only a blank starts a new
// word, so "O'BRIEN" gives "O'brien" and "R2D2" gives "R2d2", and in "2PAC" the byte raised is the
// digit. Unlike under the default rule, an empty first name leaves no blank before the last one.
TEST(PosterNameOf, KeepsTheCaseOfEachLineAsTheHostWroteIt) {
  struct Case {
    Text firstName;
    Text lastName;
    Text posterName;
  };
  const Case cases[] = {
      {"Mary", "Ann Jones", "Mary Ann Jones"},
      {"Mary Ann Jones", "", "Mary Ann Jones"},
      {"John", "McDonald", "John McDonald"},
      {"JMac", "", "JMac"},
      {"JOHN", "SMITH", "John Smith"},                  // capitals alone: word by word
      {"MARY ANN", "JONES", "Mary Ann Jones"},          // where the old rule gives "Mary ann"
      {"mary ann", "jones", "Mary Ann Jones"},          // small letters alone: word by word
      {"JOHN", "McDonald", "John McDonald"},            // each line by itself
      {"  Mary  Ann ", " Jones  ", "Mary  Ann Jones"},  // blanks trimmed at the ends only
      {" MARY", "", "Mary"},  // trimmed first, so the letter is the byte raised
      {"o'BRIEN", "", "o'BRIEN"},
      {"O'BRIEN", "", "O'brien"},
      {"R2D2", "", "R2d2"},
      {"2PAC", "", "2pac"},
      {"\x90LAN", "", "\x90lan"},  // CP437 letters are left as they are
      {"", "Jones", "Jones"},
      {"   ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstName.bytes() + "|" + c.lastName.bytes());
    EXPECT_EQ(c.posterName, PosterNameOf(c.firstName, c.lastName, NameCase::AsWritten));
  }
}

// Cuts two bytes, so the text has to end in CR LF. On fewer than two bytes the subtraction would
// wrap round to a huge size and resize would throw.
std::string WithoutLastLineEnd(std::string bytes) {
  bytes.resize(bytes.size() - 2);
  return bytes;
}

// The names go through the default case rule after control bytes have become blanks, and the file
// has to be left as the host wrote it.
TEST(ReadPosterName, TakesLinesSevenAndEightOfTheDropFile) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string posterName;
  };
  // In the ESC row "\x1b[2JBOB" turns into " [2JBOB"; the blank is the byte raised, the letters
  // are lowered and the trim leaves "[2jbob". The tab before LEE works the same way and gives
  // "lee", while the three 08h after DOE are blanks at the end and vanish.
  const Case cases[] = {
      {"twelve lines", DropFile("JOHN", "SMITH", 12), "John Smith"},
      {"LF alone", DropFile("JOHN", "SMITH", 12, "\n"), "John Smith"},
      {"CR alone", DropFile("JOHN", "SMITH", 12, "\r"), "John Smith"},
      {"no end after line 12", WithoutLastLineEnd(DropFile("JOHN", "SMITH", 12)), "John Smith"},
      {"an empty last name", DropFile("JOHN", "", 12), "John"},
      {"CP437 first letter", DropFile("\x90LAN", "MARTIN", 12), "\x90lan Martin"},
      {"ESC sequences", DropFile("\x1b[2JBOB", "\x1b[5mROSS", 12), "[2jbob [5mross"},
      {"host control bytes", DropFile("\x0c\x01JANE", "DOE\x08\x08\x08", 12), "jane Doe"},
      {"a tab", DropFile("ANN\tMARIE", "\tLEE", 12), "Ann marie lee"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("DORINFO1.DEF", c.bytes);
    Text posterName;
    EXPECT_EQ("", StopMessageOf([&] { posterName = ReadPosterName(); }));
    EXPECT_EQ(Text(c.posterName), posterName);
    EXPECT_EQ(c.bytes, dir.Read("DORINFO1.DEF"));
  }
}

// ESC becomes a blank here too, but both lines hold mixed case and so keep their letters. The
// default rule would give "Mary ann [2j Mcdonald".
TEST(ReadPosterName, KeepsTheCaseWhenAsked) {
  TempDir dir;
  dir.Write("DORINFO1.DEF", DropFile("Mary Ann\x1b[2J", "McDonald", 12, "\n"));
  Text posterName;
  EXPECT_EQ("", StopMessageOf([&] { posterName = ReadPosterName(NameCase::AsWritten); }));
  EXPECT_EQ(Text("Mary Ann [2J McDonald"), posterName);
}

TEST(ReadPosterName, ReadsNoFurtherThanLineTwelve) {
  TempDir dir;
  // A thirteenth line too long for a text would stop the run if it were read.
  dir.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH", 12) + std::string(40000, 'x') + "\r\n");
  Text posterName;
  EXPECT_EQ("", StopMessageOf([&] { posterName = ReadPosterName(); }));
  EXPECT_EQ(Text("John Smith"), posterName);
}

TEST(ReadPosterName, StopsOnAShortDropFile) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // In the last row 1Ah ends the file after six lines, so the six behind it do not count towards
  // the twelve.
  const Case cases[] = {
      {"eleven lines", DropFile("JOHN", "SMITH", 11)},
      {"eleven lines, LF alone", DropFile("JOHN", "SMITH", 11, "\n")},
      {"twelve lines after 1Ah", DropFile("JOHN", "SMITH", 6) + "\x1a" + DropFile("J", "S", 6)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("DORINFO1.DEF", c.bytes);
    EXPECT_EQ("Input past end of file", StopMessageOf([] { (void)ReadPosterName(); }));
  }
}

}  // namespace
}  // namespace corvanto
