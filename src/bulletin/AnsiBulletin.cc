/*
 * Draws the bulletin as coloured lines from the door's state into a replacement file, from top to
 * bottom in one pass. Two header lines come first, then the new article's box: a tab over the
 * subject, the entry's lines and, unless switched off, a posted-by row. An empty line ends the
 * article, the older lines follow it, and the closing prompt comes last. The order matters,
 * because the readers of this file find articles only by their empty lines and their place after
 * the header.
 */
#include "bulletin/AnsiBulletin.h"

#include <cstddef>
#include <string_view>

#include "bulletin/BulletinBox.h"
#include "bulletin/BulletinScan.h"
#include "textio/Replacement.h"
#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr std::string_view kEsc = "\x1B";
constexpr std::string_view kReset = "\x1B[0m";
constexpr std::string_view kTitleColour = "\x1B[1;32m";  // bold green
// The reset comes first, so that the box's background does not run on into the pause text written
// after the border.
constexpr std::string_view kBottomEnd = "\x1B[0;1;37m";  // reset, then bold white
constexpr std::string_view kPromptColour = "\x1B[35m";   // magenta
constexpr std::string_view kWaitColour = "\x1B[37m";     // white

}  // namespace

void WriteAnsiBulletin(const DoorState& state) {
  const RunSettings& settings = state.settings;
  const std::string_view background = settings.backgroundColor.view();
  const std::string_view border = settings.borderColor.view();
  const std::string_view subjectColour = settings.subjectColor.view();
  const std::string_view foreground = settings.foregroundColor.view();
  const Text& subject = state.subjectText;
  // Used twice, as line bytes beside the subject and as blanks in the row below, so that both
  // right edges stand in the same column.
  const int subjectFill = SubjectFill(subject.size());
  const Text subjectLine = RepeatByte(static_cast<int>(subject.size()), kLine);

  // Every box line opens with bold, the box's background and the border
  // colour; the piece before it ends on the border colour's digits. The
  // subject and poster take the subject colour, the body the foreground
  // colour, and the right edge goes back to the border colour.
  TextFile file = OpenReplacement(AnsiBulletinName(settings));
  WriteLine(file, Joined({kClearScreen, settings.noAbortCode.view(), settings.enterAllCode.view(),
                          kTitleColour, kBulletinTitle, Spaces(kTitleGap).view(),
                          settings.abortPrompt.view()}));
  WriteLine(file, "");

  WriteLine(file, Joined({kTabIndent, kEsc, "[1;", background, ";", border, "m", kTabTopLeft,
                          subjectLine.view(), kTabTopRight, kReset}));

  // Three writes make one line, and the colour sequence is cut between them: with background 44
  // and border 33, this one ends in "[1;44;33" and the next supplies the "m".
  WriteText(file, Joined({kBoxIndent, kEsc, "[1;", background, ";", border}));
  WriteText(file, Joined({"m", kFrameTopLeft, kEsc, "[", subjectColour, "m"}));
  WriteLine(file, Joined({subject.view(), kEsc, "[", border, "m", kTabRight,
                          RepeatByte(subjectFill, kLine).view(), kFrameTopRight, kReset}));

  WriteText(file, Joined({kBoxIndent, kEsc, "[1;", background, ";", border, "m", kEdge}));
  WriteText(file, Joined({kTabGap, kTabBottomLeft, subjectLine.view(), kTabBottomRight}));
  WriteLine(file, Joined({Spaces(subjectFill).view(), kEdge, kReset}));

  // Counts from 1 and starts at the second entry line: a count of 4 draws indexes 1 to 3, a count
  // of 0 or 1 draws no body row.
  for (int k = 2; k <= state.entryLineCount; ++k) {
    const Text& line = state.entryLines[static_cast<std::size_t>(k - 1)];
    WriteText(file, Joined({kBoxIndent, kEsc, "[1;", background}));
    WriteText(file, Joined({";", border, "m", kEdgeAndBlank}));
    WriteText(file, Joined({kEsc, "[", foreground, "m"}));
    WriteText(file, Joined({line.view(), Spaces(RowFill(line.size())).view(), kEsc}));
    WriteLine(file, Joined({"[", border, "m", kEdge, kReset}));
  }

  if (!settings.noPost) {
    // BoxReader takes a row as the posted-by row only when the row before it is empty.
    WriteText(file, Joined({kBoxIndent, kEsc, "[1;", background, ";", border}));
    WriteLine(file, Joined({"m", kEdge, Spaces(kInnerWidth).view(), kEdge, kReset}));

    const Text poster = PosterText(state.posterName);
    WriteText(file, Joined({kBoxIndent, kEsc, "[1;", background, ";", border}));
    WriteText(file, Joined({"m", kEdgeAndBlank, kEsc, "[", subjectColour, "m", poster.view()}));
    WriteLine(file, Joined({Spaces(RowFill(poster.size())).view(), kEsc, "[", border, "m", kEdge,
                            kReset}));
  }

  WriteLine(file, Joined({kBoxIndent, kEsc, "[1;", background, ";", border, "m", kBottomBorder,
                          kBottomEnd, settings.entryPause.view()}));
  WriteLine(file, "");  // the new article's end, which the next run's scan counts

  WriteCarriedLines(file, state.previousAnsiLines, state.ansiCarryLimit);

  if (!settings.noEnter) {
    WriteLine(file, Joined({kPromptColour, kContinueWords, kWaitColour, kWaitCode,
                            settings.noAbortCode.view()}));
  }
  CloseFile(file);
}

}  // namespace corvanto
