/*
 * Checks the bytes of the ANSI and ASCII bulletins against lines assembled from a worked example
 * of 11 lines. The tests build a DoorState, change its settings or texts and pass it to WriteBoth,
 * which writes both bulletins and reads them back. Expected files are spliced together with Lines,
 * which cuts ranges out of the example, and operator+, which joins them, so switches, long texts
 * and carried lines show up as lines replaced, dropped or inserted. The fixture pins the date for
 * the length of a test, because the posting line contains it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bulletin/BulletinSamples.h"
#include "door/DoorState.h"
#include "platform/Clock.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

const std::string kEnterAllPrompt = "   Press [Enter] after each entry";
// Shows two characters, waits at 01h, then wipes both: 08h steps back onto the second, a blank
// overwrites it, two more 08h reach the first, a blank overwrites that, and the last 08h leaves
// the cursor where the pause began.
const std::string kEntryPause = "<\xD9\x01\x08 \x08\x08 \x08";

// A new article under the default settings.
DoorState Article(const std::string& subject, const std::vector<std::string>& body,
                  const std::string& poster = "John Smith") {
  return SampleRun("", subject, body, poster);
}

DoorState HelloWorld() { return Article("Hello", {"World"}); }

// Counts lines from 1 and includes both ends: Lines(ansi, 2, 6) takes indexes 1 to 5. Lines(ansi,
// 1, 0) is empty. `from` must be at least 1 and `to` no more than the size, or the iterators leave
// the vector.
std::vector<std::string> Lines(const std::vector<std::string>& all, std::size_t from,
                               std::size_t to) {
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from - 1),
                                  all.begin() + static_cast<std::ptrdiff_t>(to));
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// What a caller's terminal shows of an ANSI line: every ESC "[" ... "m" removed.
std::string WithoutEscapes(const std::string& bytes) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1B' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Jumps to the closing m, which the loop's ++i then steps over. A sequence with no m drops
      // the rest of the bytes.
      i = bytes.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    shown += bytes[i];
  }
  return shown;
}

class BulletinWriters : public ::testing::Test {
 protected:
  // The clock gets a pointer to a member, so TearDown takes it back while the fixture still
  // exists.
  void SetUp() override { UseFixedDate(&date_); }
  void TearDown() override { UseFixedDate(nullptr); }

  struct Written {
    std::string ansi;
    std::string ascii;
  };
  // May be called repeatedly in one test. The result holds the files' contents, so an earlier one
  // can still be compared after a later run; the whole-file comparisons rely on a run replacing
  // what the previous run wrote.
  Written WriteBoth(const DoorState& state) {
    WriteBulletins(state);
    return {dir_.Read("NEWS.ANS"), dir_.Read("NEWS.ASC")};
  }

 private:
  TempDir dir_;
  const CalendarDate date_{1993, 1, 2};
};

TEST_F(BulletinWriters, WriteTheWorkedExampleUnderEverySwitch) {
  const std::vector<std::string> ansi = AnsiWorkedExample();
  const std::vector<std::string> ascii = AsciiWorkedExample();
  // Lengths without CR LF. The ASCII ones add up to 578, and 11 line ends of two bytes make the
  // 600 of the first case; the ANSI ones add up to 728, which makes 750.
  const std::size_t ansiLengths[] = {87, 0, 40, 98, 88, 98, 88, 98, 93, 0, 38};
  const std::size_t asciiLengths[] = {80, 0, 26, 74, 74, 74, 74, 74, 74, 0, 28};
  for (std::size_t i = 0; i < 11; ++i) {  // the tables' own byte counts
    EXPECT_EQ(ansiLengths[i], ansi[i].size()) << "ANSI line " << i + 1;
    EXPECT_EQ(asciiLengths[i], ascii[i].size()) << "ASCII line " << i + 1;
  }
  const std::string e = kEsc;
  const std::string title = "Corvanto by Marbelthorn" + Sp(23);
  const std::string prompt = "Press [S] to Stop or [P] to Pause";
  const std::string ansiPrompt = e + "[35mPress [Enter] to Continue: " + e + "[37m\x01";
  const std::string asciiPrompt = "Press [Enter] to Continue: \x01";

  struct Case {
    const char* name;
    bool noAbort, enterAll, noPost, noEnter;
    std::string lead;         // the control bytes after 0Ch
    std::string abortPrompt;  // the end of the header
    std::string tail;         // after the prompt's wait code
    std::size_t ansiBytes;    // 0 where no total is given
    std::size_t asciiBytes;
  };
  const Case cases[] = {
      {"no switches", false, false, false, false, "", prompt, "", 750, 600},
      {"/NOPOST", false, false, true, false, "", prompt, "", 560, 448},
      {"/ENTERALL", false, true, false, true, "\x05", kEnterAllPrompt, "", 720, 580},
      {"/NOABORT", true, false, false, false, "\x02", "", "\x02", 0, 0},
      {"/NOABORT /ENTERALL", true, true, false, true, "\x02\x05", kEnterAllPrompt, "", 0, 0},
      {"/NOENTER", false, false, false, true, "", prompt, "", 0, 0},
      {"/NOPOST /NOENTER", false, false, true, true, "", prompt, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorState state = HelloWorld();
    if (c.noAbort) {
      state.settings.noAbortCode = "\x02";
      state.settings.abortPrompt = "";
    }
    // Has to follow the noAbort block, because both set abortPrompt: with both switches the
    // [Enter] prompt must replace the empty one.
    if (c.enterAll) {
      state.settings.enterAll = true;
      state.settings.enterAllCode = "\x05";
      state.settings.abortPrompt = kEnterAllPrompt;
      state.settings.entryPause = kEntryPause;
    }
    state.settings.noPost = c.noPost;
    state.settings.noEnter = c.noEnter;
    const std::string pause = c.enterAll ? kEntryPause : "";

    std::vector<std::string> wantAnsi = {"\x0C" + c.lead + e + "[1;32m" + title + c.abortPrompt};
    std::vector<std::string> wantAscii = {"\x0C" + c.lead + title + c.abortPrompt};
    wantAnsi = wantAnsi + Lines(ansi, 2, 6) + (c.noPost ? Lines(ansi, 1, 0) : Lines(ansi, 7, 8)) +
               std::vector<std::string>{ansi[8] + pause, ""};
    wantAscii = wantAscii + Lines(ascii, 2, 6) +
                (c.noPost ? Lines(ascii, 1, 0) : Lines(ascii, 7, 8)) +
                std::vector<std::string>{ascii[8] + pause, ""};
    if (!c.noEnter) {
      wantAnsi.push_back(ansiPrompt + c.tail);
      wantAscii.push_back(asciiPrompt + c.tail);
    }

    const Written written = WriteBoth(state);
    EXPECT_EQ(CrLfLines(wantAnsi), written.ansi);
    EXPECT_EQ(CrLfLines(wantAscii), written.ascii);
    if (c.ansiBytes != 0) {
      EXPECT_EQ(c.ansiBytes, written.ansi.size());
      EXPECT_EQ(c.asciiBytes, written.ascii.size());
    }
  }
}

TEST_F(BulletinWriters, PushTheRightEdgeOutPastTheBoxWithoutCuttingAnything) {
  // Lengths on both sides of the fit. The box ends in column 74, counting its margin. A body line
  // takes 8 columns besides its text, so 66 bytes fit and 70 push the edge to column 78. The
  // subject row takes 22, so 52 bytes fit and 53 reach column 75; the posting line takes 32, so a
  // name of 42 fits and one of 43 reaches column 75.
  const std::string s52(52, 'S'), s53(53, 'S'), s60(60, 'S');
  const std::string b66(66, 'b'), b70(70, 'b');
  const std::string n42(42, 'n'), n43(43, 'n');
  const std::string posted = "\xB3 Posted by ";
  const std::string on = " on 01-02-1993";
  // The ASCII lines from the tab's top to the bottom border.
  struct Case {
    const char* name;
    DoorState state;
    std::vector<std::string> box;
  };
  const std::vector<std::string> ascii = AsciiWorkedExample();
  // The tab is four dashes wider than the subject, for two blanks on either side. The dashes to
  // its right fill what the subject leaves of 52: 47 for Hello, none from 52 bytes on, where the
  // corner follows directly. Blank and empty body lines come out alike, padded to 66.
  const Case cases[] = {
      {"empty subject", Article("", {"World"}),
       std::vector<std::string>{
           Sp(15) + "\xDA" + Dash(4) + "\xBF",
           Sp(5) + "\xDA" + Dash(9) + "\xB4" + Sp(4) + "\xC3" + Dash(52) + "\xBF",
           Sp(5) + "\xB3" + Sp(9) + "\xC0" + Dash(4) + "\xD9" + Sp(52) + "\xB3"} +
           Lines(ascii, 6, 9)},
      {"52-byte subject", Article(s52, {"World"}),
       std::vector<std::string>{Sp(15) + "\xDA" + Dash(56) + "\xBF",
                                Sp(5) + "\xDA" + Dash(9) + "\xB4  " + s52 + "  \xC3\xBF",
                                Sp(5) + "\xB3" + Sp(9) + "\xC0" + Dash(56) + "\xD9\xB3"} +
           Lines(ascii, 6, 9)},
      {"53-byte subject", Article(s53, {"World"}),
       std::vector<std::string>{Sp(15) + "\xDA" + Dash(57) + "\xBF",
                                Sp(5) + "\xDA" + Dash(9) + "\xB4  " + s53 + "  \xC3\xBF",
                                Sp(5) + "\xB3" + Sp(9) + "\xC0" + Dash(57) + "\xD9\xB3"} +
           Lines(ascii, 6, 9)},
      {"60-byte subject", Article(s60, {"World"}),
       std::vector<std::string>{Sp(15) + "\xDA" + Dash(64) + "\xBF",
                                Sp(5) + "\xDA" + Dash(9) + "\xB4  " + s60 + "  \xC3\xBF",
                                Sp(5) + "\xB3" + Sp(9) + "\xC0" + Dash(64) + "\xD9\xB3"} +
           Lines(ascii, 6, 9)},
      {"body lines of 66 and 70 bytes, of blanks and empty",
       Article("Hello", {b66, b70, Sp(10), ""}),
       Lines(ascii, 3, 5) +
           std::vector<std::string>{
               Sp(5) + "\xB3 " + b66 + "\xB3",
               Sp(5) + "\xB3 " + b70 + "\xB3",
               Sp(5) + "\xB3 " + Sp(66) + "\xB3",
               Sp(5) + "\xB3 " + Sp(66) + "\xB3",
           } +
           Lines(ascii, 7, 7) + Lines(ascii, 8, 9)},
      {"42-byte poster name", Article("Hello", {"World"}, n42),
       Lines(ascii, 3, 7) + std::vector<std::string>{Sp(5) + posted + n42 + on + "\xB3"} +
           Lines(ascii, 9, 9)},
      {"43-byte poster name", Article("Hello", {"World"}, n43),
       Lines(ascii, 3, 7) + std::vector<std::string>{Sp(5) + posted + n43 + on + "\xB3"} +
           Lines(ascii, 9, 9)},
      {"subject only", Article("Hello", {}), Lines(ascii, 3, 5) + Lines(ascii, 7, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Written written = WriteBoth(c.state);
    const std::vector<std::string> want =
        Lines(ascii, 1, 2) + c.box + std::vector<std::string>{""} + Lines(ascii, 11, 11);
    EXPECT_EQ(CrLfLines(want), written.ascii);
    // The ANSI bulletin shows the same lines: only its escape sequences differ.
    EXPECT_EQ(written.ascii, WithoutEscapes(written.ansi));
  }
}

TEST_F(BulletinWriters, PutTheColoursAroundTextsThatOverrunTheBox) {
  const std::string e = kEsc;
  // The margin comes before the first colour sequence, so the background starts at the box's left
  // edge; the [0m at the end of the line stops it after the right one.
  const std::string lead = Sp(5) + e + "[1;44;33m";
  struct Case {
    const char* name;
    DoorState state;
    std::size_t line;
    std::string expected;
  };
  // An empty subject still gets its two colour changes, with nothing between them. After a long
  // text the change back to the border colour follows its last byte, so the edge keeps its colour
  // wherever it is pushed.
  const Case cases[] = {
      {"empty subject, tab top", Article("", {"World"}), 3,
       Sp(15) + e + "[1;44;33m\xDA" + Dash(4) + "\xBF" + e + "[0m"},
      {"empty subject, frame top", Article("", {"World"}), 4,
       lead + "\xDA" + Dash(9) + "\xB4  " + e + "[37m" + e + "[33m  \xC3" + Dash(52) + "\xBF" + e +
           "[0m"},
      {"60-byte subject, frame top", Article(std::string(60, 'S'), {"World"}), 4,
       lead + "\xDA" + Dash(9) + "\xB4  " + e + "[37m" + std::string(60, 'S') + e +
           "[33m  \xC3\xBF" + e + "[0m"},
      {"60-byte subject, tab bottom", Article(std::string(60, 'S'), {"World"}), 5,
       lead + "\xB3" + Sp(9) + "\xC0" + Dash(64) + "\xD9\xB3" + e + "[0m"},
      {"70-byte body line", Article("Hello", {std::string(70, 'b')}), 6,
       lead + "\xB3 " + e + "[36m" + std::string(70, 'b') + e + "[33m\xB3" + e + "[0m"},
      {"43-byte poster name", Article("Hello", {"World"}, std::string(43, 'n')), 8,
       lead + "\xB3 " + e + "[37mPosted by " + std::string(43, 'n') + " on 01-02-1993" + e +
           "[33m\xB3" + e + "[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = SplitLines(WriteBoth(c.state).ansi);
    ASSERT_LT(c.line - 1, lines.size());
    EXPECT_EQ(c.expected, lines[c.line - 1]);
  }
}

TEST_F(BulletinWriters, PutTheColourTextsInUnchanged) {
  const Written plain = WriteBoth(HelloWorld());
  DoorState state = HelloWorld();
  // A value with a fraction shows that the text goes into the sequence as it stands, as [32.5m.
  state.settings.foregroundColor = "32.5";
  state.settings.backgroundColor = "41";
  state.settings.subjectColor = "35";
  state.settings.borderColor = "30";
  const Written coloured = WriteBoth(state);

  const std::string e = kEsc;
  const std::vector<std::string> lines = SplitLines(coloured.ansi);
  ASSERT_EQ(11u, lines.size());
  // The 61 blanks that pad World to 66 bytes still have the foreground colour; the border colour
  // returns just before the right edge.
  EXPECT_EQ(Sp(5) + e + "[1;41;30m\xB3 " + e + "[32.5mWorld" + Sp(61) + e + "[30m\xB3" + e + "[0m",
            lines[5]);
  EXPECT_EQ(Sp(5) + e + "[1;41;30m\xDA" + Dash(9) + "\xB4  " + e + "[35mHello" + e + "[30m  \xC3" +
                Dash(47) + "\xBF" + e + "[0m",
            lines[3]);
  EXPECT_EQ(plain.ascii, coloured.ascii);
}

// An old bulletin of `lines` as the scan leaves it for a carry-over limit.
PreviousBulletin OldBulletin(const std::string& name, const std::vector<std::string>& lines,
                             std::size_t limit) {
  WriteBytes(name, CrLfLines(lines));
  PreviousBulletin old{name, StatusOf(name)};
  old.carryStart = static_cast<std::int64_t>(CrLfLines(Lines(lines, 1, 2)).size());
  old.carryEnd = limit > 3 ? static_cast<std::int64_t>(CrLfLines(Lines(lines, 1, limit - 1)).size())
                           : old.carryStart;
  old.carriedAsWritten = true;
  return old;
}

TEST_F(BulletinWriters, CarryLines3ToTheLimitUnchanged) {
  const std::vector<std::string> previous = {
      "header", "", "line 3 \x1B[31m\xFF", "line 4\nwith LF", "", "old prompt",
  };
  struct Case {
    std::size_t limit;
    std::vector<std::string> carried;
  };
  const Case cases[] = {
      {0, {}},
      {3, {}},
      {4, {previous[2]}},
      {6, {previous[2], previous[3], previous[4]}},
  };
  const std::vector<std::string> ansi = AnsiWorkedExample();
  const std::vector<std::string> ascii = AsciiWorkedExample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    DoorState state = HelloWorld();
    // The two bulletins carry from their own previous files.
    std::vector<std::string> asciiPrevious;
    for (const std::string& line : previous) asciiPrevious.push_back("ASCII " + line);
    state.previousAnsi = OldBulletin("OLD.ANS", previous, c.limit);
    state.previousAscii = OldBulletin("OLD.ASC", asciiPrevious, c.limit);
    state.ansiCarryLimit = c.limit;
    state.asciiCarryLimit = c.limit;
    std::vector<std::string> asciiCarried;
    for (const std::string& line : c.carried) asciiCarried.push_back("ASCII " + line);

    const Written written = WriteBoth(state);
    // Carried lines belong after the new article's box and empty line and ahead of the closing
    // prompt.
    EXPECT_EQ(CrLfLines(Lines(ansi, 1, 10) + c.carried + Lines(ansi, 11, 11)), written.ansi);
    EXPECT_EQ(CrLfLines(Lines(ascii, 1, 10) + asciiCarried + Lines(ascii, 11, 11)), written.ascii);
  }
}

}  // namespace
}  // namespace corvanto
