// The new ANSI bulletin as a caller's 80-column terminal shows it: the bytes
// go through a real terminal emulator, and the tests read its cells.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/BulletinSamples.h"
#include "door/DoorRun.h"
#include "door/DoorState.h"
#include "doorline/RunSettings.h"
#include "platform/Clock.h"
#include "screen/ScreenTestSupport.h"
#include "support/TempDir.h"
#include "support/TerminalView.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

// The screen rows of the new article, counted from the top of the bulletin.
constexpr int kTabTopRow = 3;
// The tab stands one row above the frame and reaches one row below its top, so the frame top is
// the middle of the tab's three rows and carries the subject.
constexpr int kFrameTopRow = 4;
constexpr int kTabBottomRow = 5;
constexpr int kFirstBodyRow = 6;

// Columns are counted from 1, as the rows are. Between the edges lie 67 cells: one blank of
// padding in column 7 and 66 cells of text in columns 8 to 73.
constexpr int kLeftEdge = 6;
constexpr int kRightEdge = 74;
// The frame's corner in column 6 and nine line glyphs in columns 7 to 15 come before the tab.
constexpr int kTabLeft = 16;
// The tab's edge glyph in column 16 and two blanks come before the first subject byte.
constexpr int kSubjectStart = 19;

// ANSI palette indexes as libvterm reports them; bold leaves them as they are.
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kYellow = 3;
constexpr int kBlue = 4;
constexpr int kMagenta = 5;
constexpr int kCyan = 6;
constexpr int kWhite = 7;

// Takes a string, not a char, because a box glyph is several bytes in UTF-8. A count of zero gives
// the empty string, which the longest subject relies on.
std::string Repeat(const std::string& glyph, int count) {
  std::string run;
  for (int k = 0; k < count; ++k) run += glyph;
  return run;
}

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw. Callers that pad to 66 therefore need texts of at most 66 bytes.
std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

/// `length` bytes of readable text, so that a shifted column shows.
std::string TextOfLength(int length) {
  // The pattern is 45 bytes long and repeats, so 52 bytes end in "The qui" of the second round.
  // The lengths used here (42, 52 and 66) all end on a letter, which makes a lost last byte
  // visible against the edge.
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  std::string text;
  for (int k = 0; k < length; ++k) text += words[static_cast<std::size_t>(k) % words.size()];
  return text;
}

/// The box's right-hand glyph on the frame top and the closing bottom row,
/// and the edge between them.
void ExpectBoxCloses(const TerminalView& screen, int bottomRow) {
  for (int row = kFrameTopRow; row <= bottomRow; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const bool top = row == kFrameTopRow;
    const bool bottom = row == bottomRow;
    EXPECT_EQ(top ? U'┌' : bottom ? U'└' : U'│', screen.Cell(row, kLeftEdge).character);
    EXPECT_EQ(top ? U'┐' : bottom ? U'┘' : U'│', screen.Cell(row, kRightEdge).character);
    // The cells just outside the edges must be blank, so a row that is one column too wide or
    // starts one too early fails here as well.
    EXPECT_EQ(U' ', screen.Cell(row, kLeftEdge - 1).character);
    EXPECT_EQ(U' ', screen.Cell(row, kRightEdge + 1).character);
  }
}

/// The subject tab from column 16 to column 21 + S around the subject.
void ExpectSubjectTab(const TerminalView& screen, const std::string& subject) {
  // The 5 is two blanks on either side of the subject and the step to the right edge: "Hello"
  // gives 16 + 5 + 5 = 26, the empty subject 21.
  const int right = kTabLeft + 5 + static_cast<int>(subject.size());
  EXPECT_EQ(U'┌', screen.Cell(kTabTopRow, kTabLeft).character);
  EXPECT_EQ(U'┐', screen.Cell(kTabTopRow, right).character);
  EXPECT_EQ(U'┤', screen.Cell(kFrameTopRow, kTabLeft).character);
  EXPECT_EQ(U'├', screen.Cell(kFrameTopRow, right).character);
  EXPECT_EQ(U'└', screen.Cell(kTabBottomRow, kTabLeft).character);
  EXPECT_EQ(U'┘', screen.Cell(kTabBottomRow, right).character);
  // The whole row is compared, so nothing may stand left or right of the tab. The expected text
  // stops at the corner because RowText is taken to leave out trailing blanks.
  EXPECT_EQ(Blanks(kTabLeft - 1) + "┌" + Repeat("─", right - kTabLeft - 1) + "┐",
            screen.RowText(kTabTopRow));
  // One byte is matched with one cell, which holds for ASCII subjects; a byte above 7Fh would need
  // its code page translated first. An empty subject skips the loop.
  for (std::size_t k = 0; k < subject.size(); ++k) {
    EXPECT_EQ(static_cast<char32_t>(subject[k]),
              screen.Cell(kFrameTopRow, kSubjectStart + static_cast<int>(k)).character)
        << "subject byte " << k + 1;
  }
}

// Fixes the date for the length of a test, so that the "Posted by" line has a known text and
// width. A test either builds an article and shows it through ShowBulletinOf, or runs the whole
// door and then calls ShowNewsFile; both ways end in the NEWS.ANS of dir_.
class CallerScreen : public LocalScreenTest {
 protected:
  void SetUp() override {
    LocalScreenTest::SetUp();
    // The date is passed by address. It is a member, so it lives until after TearDown, which takes
    // it back with nullptr; otherwise a later test could see this date.
    UseFixedDate(&date_);
  }
  void TearDown() override {
    UseFixedDate(nullptr);
    LocalScreenTest::TearDown();
  }

  /// An article under the settings that `tail` builds.
  static DoorState Article(const std::string& tail, const std::string& subject,
                           const std::vector<std::string>& body,
                           const std::string& poster = "John Smith") {
    return SampleRun(tail, subject, body, poster);
  }

  /// The ANSI bulletin that `state` gives, on a fresh caller's screen.
  TerminalView ShowBulletinOf(const DoorState& state) {
    WriteBulletins(state, true, false);
    return ShowNewsFile();
  }

  // Makes a new terminal on every call, so cells and colours of an earlier case cannot show
  // through. The scroll check matters because rows are counted from the top: one scrolled row
  // would shift every position the tests read.
  TerminalView ShowNewsFile() {
    TerminalView screen;
    screen.ShowDisplayFile(dir_.Read("NEWS.ANS"));
    EXPECT_EQ(0, screen.ScrolledRows()) << "the bulletin does not fit the screen";
    return screen;
  }

  TempDir dir_;

 private:
  // Appears as 01-02-1993, ten characters, in the expected poster lines.
  const CalendarDate date_{1993, 1, 2};
};

// Checks the layout as whole rows first, then the corners cell by cell. For "Hello" the frame top
// is column 6, nine lines, the tab in 16 to 26, 47 lines in 27 to 73 and the corner in 74; the 47
// is 52 less the subject's length.
TEST_F(CallerScreen, ShowsTheWorkedExampleBoxInColumnsSixToSeventyFour) {
  const TerminalView screen = ShowBulletinOf(Article("", "Hello", {"World"}));

  // The first row is 23 + 23 + 33 = 79 characters, which leaves column 80 blank.
  const std::vector<std::string> rows = {
      "Corvanto by Marbelthorn" + Blanks(23) + "Press [S] to Stop or [P] to Pause",
      "",
      Blanks(15) + "┌" + Repeat("─", 9) + "┐",
      Blanks(5) + "┌" + Repeat("─", 9) + "┤  Hello  ├" + Repeat("─", 47) + "┐",
      Blanks(5) + "│" + Blanks(9) + "└" + Repeat("─", 9) + "┘" + Blanks(47) + "│",
      Blanks(5) + "│ World" + Blanks(61) + "│",
      Blanks(5) + "│" + Blanks(67) + "│",
      Blanks(5) + "│ Posted by John Smith on 01-02-1993" + Blanks(32) + "│",
      Blanks(5) + "└" + Repeat("─", 67) + "┘",
      "",
      "Press [Enter] to Continue:",
      "",
  };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k], screen.RowText(static_cast<int>(k) + 1)) << "row " << k + 1;
  }
  // With one body line the box ends in row 9: frame top 4, tab bottom 5, body 6, blank row 7,
  // poster 8, bottom 9.
  ExpectBoxCloses(screen, 9);
  ExpectSubjectTab(screen, "Hello");
}

TEST_F(CallerScreen, ColoursTheBorderBodyAndSubjectAsTheSwitchesSay) {
  struct Case {
    const char* tail;
    int border, background, subject, body;
  };
  // The second case gives each part a colour that differs from its default and from the other
  // three, so two switches that were mixed up would show.
  const Case cases[] = {
      {"", kYellow, kBlue, kWhite, kCyan},
      {"/FOREGROUND(2) /BACKGROUND(1) /SUBJECT(3) /BORDER(5)", kMagenta, kRed, kYellow, kGreen},
  };
  // Outside the box only the background shows, on blanks: the header's bold
  // green runs on until the reset of the first box row, and the bold white
  // after the bottom border runs on into the closing prompt.
  enum class Role { Border, Subject, Body, Outside, Title, Prompt };
  struct Span {
    int row, from, to;
    Role role;
  };
  // The spans follow the text of the example: "Hello" fills 19 to 23, while the blanks beside it
  // count as border. Body and poster spans run to column 73, so the padding must have the text's
  // colours too, and the poster line shares the subject's colour. The prompt's text is 26 columns
  // wide; column 27 is a blank in the prompt's colour.
  const Span spans[] = {
      {1, 1, 79, Role::Title},    {1, 80, 80, Role::Outside}, {2, 1, 80, Role::Outside},
      {3, 1, 15, Role::Outside},  {3, 16, 26, Role::Border},  {3, 27, 80, Role::Outside},
      {4, 6, 18, Role::Border},   {4, 19, 23, Role::Subject}, {4, 24, 74, Role::Border},
      {5, 6, 74, Role::Border},   {6, 6, 7, Role::Border},    {6, 8, 73, Role::Body},
      {6, 74, 74, Role::Border},  {7, 6, 74, Role::Border},   {8, 6, 7, Role::Border},
      {8, 8, 73, Role::Subject},  {8, 74, 74, Role::Border},  {9, 6, 74, Role::Border},
      {10, 1, 80, Role::Outside}, {11, 1, 27, Role::Prompt},  {11, 28, 80, Role::Outside},
      {4, 1, 5, Role::Outside},   {5, 1, 5, Role::Outside},   {6, 1, 5, Role::Outside},
      {7, 1, 5, Role::Outside},   {8, 1, 5, Role::Outside},   {9, 1, 5, Role::Outside},
      {4, 75, 80, Role::Outside}, {5, 75, 80, Role::Outside}, {6, 75, 80, Role::Outside},
      {7, 75, 80, Role::Outside}, {8, 75, 80, Role::Outside}, {9, 75, 80, Role::Outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    const TerminalView screen = ShowBulletinOf(Article(c.tail, "Hello", {"World"}));
    for (const Span& span : spans) {
      // The last branch is meant for the prompt. Outside spans fall into it as well, but the loop
      // skips their foreground, so the value is not compared for them.
      const int foreground = span.role == Role::Border    ? c.border
                             : span.role == Role::Subject ? c.subject
                             : span.role == Role::Body    ? c.body
                             : span.role == Role::Title   ? kGreen
                                                          : kMagenta;
      // Title and prompt are not in the box either, so their background must be the terminal's
      // default and not the one set by the switch.
      const bool inBox =
          span.role == Role::Border || span.role == Role::Subject || span.role == Role::Body;
      for (int column = span.from; column <= span.to; ++column) {
        SCOPED_TRACE("row " + std::to_string(span.row) + " column " + std::to_string(column));
        const TerminalCell cell = screen.Cell(span.row, column);
        EXPECT_EQ(inBox ? c.background : kDefaultColour, cell.background);
        if (span.role == Role::Outside) continue;
        EXPECT_EQ(foreground, cell.foreground);
        EXPECT_TRUE(cell.bold);
      }
    }
  }
}

TEST_F(CallerScreen, KeepsTheRightEdgeInColumnSeventyFourUpToTheLongestTexts) {
  struct Case {
    const char* name;
    std::string subject;
    std::string body;
    std::string poster;
  };
  // 52 is the longest subject because the frame top then has no fill left. A name of 42 fills the
  // poster line: 10 for "Posted by ", 42, and 14 for " on 01-02-1993" make 66.
  const Case cases[] = {
      {"longest subject, body line and name", TextOfLength(52), TextOfLength(66), TextOfLength(42)},
      {"empty subject and body line", "", "", "Al"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalView screen = ShowBulletinOf(Article("", c.subject, {c.body}, c.poster));
    // With 52 bytes the fill is 0 and the tab's right edge in column 73 touches the frame's corner
    // in 74; with the empty subject it is 52.
    const int fill = 52 - static_cast<int>(c.subject.size());
    EXPECT_EQ(
        Blanks(5) + "┌" + Repeat("─", 9) + "┤  " + c.subject + "  ├" + Repeat("─", fill) + "┐",
        screen.RowText(kFrameTopRow));
    EXPECT_EQ(Blanks(5) + "│ " + c.body + Blanks(66 - static_cast<int>(c.body.size())) + "│",
              screen.RowText(kFirstBodyRow));
    // For "Al" this is 10 + 2 + 14 = 26 bytes, followed by 40 blanks.
    const std::string poster = "Posted by " + c.poster + " on 01-02-1993";
    EXPECT_EQ(Blanks(5) + "│ " + poster + Blanks(66 - static_cast<int>(poster.size())) + "│",
              screen.RowText(kFirstBodyRow + 2));
    ExpectBoxCloses(screen, kFirstBodyRow + 3);
    ExpectSubjectTab(screen, c.subject);
  }
}

TEST_F(CallerScreen, ShowsControlBytesOfTheCallersTextAsBlanksInsideTheBox) {
  // ESC, 0Ch, 01h, 08h and TAB in the subject, the body and the caller's name,
  // through a whole run of the door.
  dir_.Write("CORVANTO.ASW", CrLfLines({"News\x1B[31mFlash", "Clear\x0Cscreen\x01wait",
                                        "Back\x08\x08space\tand tab", "\x1B[5;31mRed alert"}));
  // The caller's name comes from the seventh and eighth lines. When editing these literals, note
  // that a hex escape swallows every hex digit after it, so the next character must not be 0 to 9
  // or A to F.
  dir_.Write("DORINFO1.DEF", CrLfLines({"HARBOUR LIGHTS BBS", "2", "3", "4", "5", "6",
                                        "JO\x1B[31mHN", "SM\x08\tITH", "9", "10", "11", "12"}));
  ASSERT_EQ(0, RunDoor(""));
  const TerminalView screen = ShowNewsFile();

  // Each control byte becomes one blank and the rest of the sequence stays as plain text: 14
  // characters, so the tab is 18 wide inside and the fill is 52 - 14 = 38.
  const std::string subject = "News [31mFlash";
  // Nothing is dropped, so two backspaces give two blanks and the widths still add up to 67. In
  // the name, "ith" stays in small letters although blanks now stand before it.
  const std::vector<std::string> box = {
      Blanks(5) + "┌" + Repeat("─", 9) + "┤  " + subject + "  ├" + Repeat("─", 38) + "┐",
      Blanks(5) + "│" + Blanks(9) + "└" + Repeat("─", 18) + "┘" + Blanks(38) + "│",
      Blanks(5) + "│ Clear screen wait" + Blanks(49) + "│",
      Blanks(5) + "│ Back  space and tab" + Blanks(47) + "│",
      Blanks(5) + "│  [5;31mRed alert" + Blanks(50) + "│",
      Blanks(5) + "│" + Blanks(67) + "│",
      Blanks(5) + "│ Posted by Jo [31mhn Sm  ith on 01-02-1993" + Blanks(25) + "│",
      Blanks(5) + "└" + Repeat("─", 67) + "┘",
  };
  // The rows above the frame are left to ExpectSubjectTab. Three body lines move the bottom border
  // to row 4 + 7 = 11.
  for (std::size_t k = 0; k < box.size(); ++k) {
    const int row = kFrameTopRow + static_cast<int>(k);
    EXPECT_EQ(box[k], screen.RowText(row)) << "row " << row;
  }
  ExpectBoxCloses(screen, kFrameTopRow + 7);
  ExpectSubjectTab(screen, subject);
  // No planted colour: the texts keep the colours of the box.
  for (int column = 8; column <= 73; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    // Row 10 is the poster line, and kFirstBodyRow + 2 is the third body line, the one that begins
    // with an escape sequence.
    EXPECT_EQ(kWhite, screen.Cell(kFrameTopRow + 6, column).foreground);
    EXPECT_EQ(kCyan, screen.Cell(kFirstBodyRow + 2, column).foreground);
    EXPECT_EQ(kBlue, screen.Cell(kFirstBodyRow + 2, column).background);
  }
  // Column 24 holds the "[" right after the blanked ESC, the first cell a planted red would have
  // reached.
  EXPECT_EQ(kWhite, screen.Cell(kFrameTopRow, kSubjectStart + 5).foreground);
}

}  // namespace
}  // namespace corvanto
