#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "bulletin/BulletinSamples.h"
#include "bulletin/BulletinScan.h"
#include "door/DoorState.h"
#include "platform/Clock.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

// Header, empty line, six articles of seven box lines and their article end
// (on lines 10, 18, 26, 34, 42 and 50), and the closing prompt on line 51.
std::vector<std::string> SixArticles() {
  std::vector<std::string> lines = {"header", ""};
  for (int article = 1; article <= 6; ++article) {
    for (int row = 1; row <= 7; ++row) lines.push_back("\xB3 article " + std::to_string(article));
    lines.push_back("");
  }
  lines.push_back("prompt");
  return lines;
}

// What WriteCarriedLines writes for `previous` and `limit`.
std::string CarriedLinesOf(const PreviousBulletin& previous, std::size_t limit) {
  // The name is relative, so the caller needs a live TempDir. The file is closed before it is read
  // back, so that all of its bytes are there.
  TextFile file = OpenOutput("CARRIED.TXT");
  WriteCarriedLines(file, previous, limit);
  CloseFile(file);
  return ReadBytes("CARRIED.TXT");
}

// What the door's one read writes, opening `name` and then scanning it as
// it copies; `limit` is the carry limit it found.
std::string CopiedInOneReadOf(const std::string& name, float retainCount, bool noEnter,
                              std::size_t& limit) {
  PreviousBulletin previous;
  OpenPreviousBulletin(name, retainCount, noEnter, previous);
  TextFile file = OpenOutput("COPIED.TXT");
  limit = ScanAndCopyCarriedLines(file, previous);
  CloseFile(file);
  return ReadBytes("COPIED.TXT");
}

TEST(ScanPreviousBulletin, CarriesTheNewestArticlesThatTheRetainCountLeavesRoomFor) {
  const std::vector<std::string> worked = AnsiWorkedExample();
  const std::vector<std::string> six = SixArticles();
  const std::vector<std::string> blanksEnd = {"header", "", "A", "   ", "B", "", "prompt"};
  const std::vector<std::string> tabIsText = {"header", "", "A", "\t", "B", "", "prompt"};
  const std::vector<std::string> headerOnly = {"header", ""};
  const std::vector<std::string> noArticleEnd = {"header", "", "A", "B", "prompt"};
  const std::vector<std::string> unended = {"header", "", "A", "", "prompt"};
  struct Case {
    const char* name;
    const std::vector<std::string>& lines;
    bool lastLineEnded;
    float retainCount;
    bool noEnter;
    std::size_t limit;
  };
  const Case cases[] = {
      {"worked example, 5", worked, true, 5, false, 11},
      {"worked example, 2", worked, true, 2, false, 11},
      {"worked example, 1", worked, true, 1, false, 11},
      {"worked example, 5, /NOENTER", worked, true, 5, true, 12},
      {"worked example, 2, /NOENTER", worked, true, 2, true, 11},
      {"six articles, 5", six, true, 5, false, 35},
      {"six articles, 2.5", six, true, 2.5f, false, 19},
      {"six articles, 2", six, true, 2, false, 11},
      {"six articles, -3", six, true, -3, false, 11},
      {"six articles, 12", six, true, 12, false, 51},
      {"six articles, 12, /NOENTER", six, true, 12, true, 52},
      {"a line of blanks ends an article", blanksEnd, true, 2, false, 5},
      {"a tab line does not", tabIsText, true, 2, false, 7},
      {"header only", headerOnly, true, 5, false, 2},
      {"header only, /NOENTER", headerOnly, true, 5, true, 3},
      {"no article end", noArticleEnd, true, 5, false, 5},
      {"last line without line end", unended, false, 5, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string bytes = CrLfLines(c.lines);
    if (!c.lastLineEnded) bytes.resize(bytes.size() - 2);
    dir.Write("NEWS.ANS", bytes);

    PreviousBulletin previous;
    std::size_t limit = 99;
    ScanPreviousBulletin("NEWS.ANS", c.retainCount, c.noEnter, previous, limit);

    EXPECT_EQ(c.limit, limit);
    const std::size_t end = std::min(limit - 1, c.lines.size());
    std::vector<std::string> carried;
    for (std::size_t number = 3; number <= end; ++number) carried.push_back(c.lines[number - 1]);
    EXPECT_EQ(CrLfLines(carried), CarriedLinesOf(previous, limit));
    std::size_t copiedLimit = 0;
    EXPECT_EQ(CrLfLines(carried),
              CopiedInOneReadOf("NEWS.ANS", c.retainCount, c.noEnter, copiedLimit));
    EXPECT_EQ(c.limit, copiedLimit);
  }
}

// Carried lines come out as the scan read them, each with CR LF, whatever
// line ends or dropped bytes they had in the old file.
TEST(ScanPreviousBulletin, CarriesLinesAsReadWhateverTheirLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    bool noEnter;
    std::string carried;
  };
  const Case cases[] = {
      {"CR LF", "H\r\n\r\nA\r\n\r\nP\r\n", false, "A\r\n\r\n"},
      {"CR alone", "H\r\rA\r\rP\r", false, "A\r\n\r\n"},
      {"00h in a line", std::string("H\r\n\r\nA\0B\r\n\r\nP\r\n", 16), false, "AB\r\n\r\n"},
      {"00h before a line", std::string("H\r\n\r\n\0A\r\n\r\nP", 12), false, "A\r\n\r\n"},
      {"LF inside a line", "H\r\n\r\nA\nB\r\n\r\nP\r\n", false, "A\nB\r\n\r\n"},
      {"/NOENTER keeps the last line", "H\r\n\r\nA\r\n\r\nP\r\n", true, "A\r\n\r\nP\r\n"},
      {"/NOENTER, no final line end", "H\r\n\r\nA\r\n\r\nP", true, "A\r\n\r\nP\r\n"},
      {"00h between carried lines", std::string("H\r\n\r\nA\r\n\0B\r\n\r\nP\r\n", 17), false,
       "A\r\nB\r\n\r\n"},
      {"00h after the last line carried", std::string("H\r\n\r\nA\r\n\r\n\0P\r\n", 14), false,
       "A\r\n\r\n"},
      {"1Ah ends the lines", "H\r\n\r\nA\r\n\r\n\x1AP\r\n", false, "A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("NEWS.ANS", c.bytes);
    PreviousBulletin previous;
    std::size_t limit = 0;
    ScanPreviousBulletin("NEWS.ANS", 5, c.noEnter, previous, limit);
    EXPECT_EQ(c.carried, CarriedLinesOf(previous, limit));
    std::size_t copiedLimit = 0;
    EXPECT_EQ(c.carried, CopiedInOneReadOf("NEWS.ANS", 5, c.noEnter, copiedLimit));
    EXPECT_EQ(limit, copiedLimit);
  }
}

// An article too long to wait in memory, and lines that must be written
// anew after it, are read again from where the copy stopped: the carried
// lines are the same as the two reads give, and the rest of the bulletin is
// read once only.
TEST(ScanAndCopyCarriedLines, CarriesLongArticlesAndRewrittenLinesAsTwoReadsDo) {
  const std::string longLine(700 * 1024, 'x');
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"an article of 2.1 MB", "H\r\n\r\nA\r\n\r\n" + longLine + "\r\n" + longLine + "\r\n" +
                                   longLine + "\r\n\r\nB\r\n\r\nP\r\n"},
      {"a CR alone after a long article",
       "H\r\n\r\n" + longLine + "\r\n" + longLine + "\r\n\r\nA\rB\r\n\r\nP\r\n"},
      {"a CR alone before a long article",
       "H\r\n\r\nA\rB\r\n\r\n" + longLine + longLine + "\r\n\r\nP\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("NEWS.ANS", c.bytes);
    for (const bool noEnter : {false, true}) {
      PreviousBulletin previous;
      std::size_t limit = 0;
      ScanPreviousBulletin("NEWS.ANS", 99, noEnter, previous, limit);
      std::size_t copiedLimit = 0;
      EXPECT_EQ(CarriedLinesOf(previous, limit),
                CopiedInOneReadOf("NEWS.ANS", 99, noEnter, copiedLimit));
      EXPECT_EQ(limit, copiedLimit);
    }
  }
}

TEST(WriteCarriedLines, StopsWhenThePreviousBulletinChangedSinceItsScan) {
  TempDir dir;
  dir.Write("NEWS.ANS", CrLfLines({"header", "", "A", "", "prompt"}));
  PreviousBulletin previous;
  std::size_t limit = 0;
  ScanPreviousBulletin("NEWS.ANS", 5, false, previous, limit);
  dir.Write("NEWS.ANS", CrLfLines({"header", "", "A", "", "B", "", "prompt"}));
  EXPECT_EQ("Permission denied", StopMessageOf([&] { (void)CarriedLinesOf(previous, limit); }));

  // The one read: the file changed after it was opened.
  dir.Write("NEWS.ANS", CrLfLines({"header", "", "A", "", "prompt"}));
  PreviousBulletin opened;
  OpenPreviousBulletin("NEWS.ANS", 5, false, opened);
  dir.Write("NEWS.ANS", CrLfLines({"header", "", "A", "", "B", "", "prompt"}));
  TextFile file = OpenOutput("COPIED.TXT");
  EXPECT_EQ("Permission denied",
            StopMessageOf([&] { (void)ScanAndCopyCarriedLines(file, opened); }));
}

TEST(ScanPreviousBulletin, StopsAtTheEndMark) {
  TempDir dir;
  // With the end mark as the first byte there is not even a header line to read, and the scan
  // stops instead of giving an empty result.
  dir.Write("NEWS.ANS", "\x1A" + CrLfLines({"header", "", "A", "", "prompt"}));
  PreviousBulletin previous;
  std::size_t limit = 0;
  EXPECT_EQ("Input past end of file",
            StopMessageOf([&] { ScanPreviousBulletin("NEWS.ANS", 5, false, previous, limit); }));

  // Further on, the end mark ends the lines: the fourth line is the last.
  dir.Write("NEWS.ANS", CrLfLines({"header", "", "A", ""}) + "\x1A" + CrLfLines({"prompt"}));
  ScanPreviousBulletin("NEWS.ANS", 5, false, previous, limit);
  EXPECT_EQ(4u, limit);
}

// The next run reads back what the writers wrote: the earlier article keeps
// its article end, and only the closing prompt goes or stays.
TEST(ScanPreviousBulletin, CarriesTheWritersOwnBulletinIntoTheNextOne) {
  const CalendarDate date{1993, 1, 2};
  // The new article's "Posted by" line holds the date of the run, so it must be 01-02-1993 to
  // match the sample.
  UseFixedDate(&date);
  struct Case {
    const char* name;
    bool noEnter;
    std::size_t limit;
  };
  const Case cases[] = {
      {"the old closing prompt is dropped", false, 11},
      {"/NOENTER carries the old closing prompt", true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::string> ansi = AnsiWorkedExample();
    const std::vector<std::string> ascii = AsciiWorkedExample();
    dir.Write("NEWS.ANS", CrLfLines(ansi));
    dir.Write("NEWS.ASC", CrLfLines(ascii));

    DoorState state = SampleRun(c.noEnter ? "/NOENTER" : "", "Hello", {"World"});
    // Both scans come before the writing, since the commit inside WriteBulletins replaces the very
    // files they describe.
    ScanPreviousBulletin("NEWS.ANS", 5, c.noEnter, state.previousAnsi, state.ansiCarryLimit);
    ScanPreviousBulletin("NEWS.ASC", 5, c.noEnter, state.previousAscii, state.asciiCarryLimit);
    EXPECT_EQ(c.limit, state.ansiCarryLimit);
    EXPECT_EQ(c.limit, state.asciiCarryLimit);
    WriteBulletins(state);

    for (const auto& [name, old] : {std::pair{"NEWS.ANS", ansi}, std::pair{"NEWS.ASC", ascii}}) {
      SCOPED_TRACE(name);
      // The new article (lines 1 to 10 of the worked example), the old one
      // with its article end, then one closing prompt.
      std::vector<std::string> want(old.begin(), old.begin() + 10);
      want.insert(want.end(), old.begin() + 2, old.begin() + 10);
      // The result is the same 19 lines in both cases, 10 new, 8 carried and this one. With
      // /NOENTER the prompt is the one carried from the old file; otherwise the old one is dropped
      // and the new run writes its own.
      want.push_back(old[10]);
      EXPECT_EQ(CrLfLines(want), dir.Read(name));
    }
  }
  // Gives the real date back to the tests that run after this one.
  UseFixedDate(nullptr);
}

}  // namespace
}  // namespace corvanto
