/*
 * Writes the bulletin as plain lines, with the same layout and order as WriteAnsiBulletin: header,
 * new article, older lines, closing prompt. An article's text is compared between the two
 * bulletins with the escape sequences taken out, so a change to a box line here has to be made
 * there as well, or the two no longer match.
 */
#include "bulletin/AsciiBulletin.h"

#include <cstddef>

#include "bulletin/BulletinBox.h"
#include "bulletin/BulletinScan.h"
#include "textio/Replacement.h"
#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

void WriteAsciiBulletin(const DoorState& state) {
  const RunSettings& settings = state.settings;
  const Text& subject = state.subjectText;
  const int subjectFill = SubjectFill(subject.size());
  // One line byte for each byte of the subject, so the tab is as wide as its text.
  const Text subjectLine = RepeatByte(static_cast<int>(subject.size()), kLine);

  // The lines of the ANSI bulletin without a single escape sequence, each
  // written whole; the colour settings play no part.
  TextFile file = OpenReplacement(AsciiBulletinName(settings));
  WriteLine(file, Joined({kClearScreen, settings.noAbortCode.view(), settings.enterAllCode.view(),
                          kBulletinTitle, Spaces(kTitleGap).view(), settings.abortPrompt.view()}));
  WriteLine(file, "");

  WriteLine(file, Joined({kTabIndent, kTabTopLeft, subjectLine.view(), kTabTopRight}));
  WriteLine(file, Joined({kBoxIndent, kFrameTopLeft, subject.view(), kTabRight,
                          RepeatByte(subjectFill, kLine).view(), kFrameTopRight}));
  WriteLine(file, Joined({kBoxIndent, kEdge, kTabGap, kTabBottomLeft, subjectLine.view(),
                          kTabBottomRight, Spaces(subjectFill).view(), kEdge}));

  // Index 0 is left out of the body, as in the ANSI bulletin.
  for (int k = 2; k <= state.entryLineCount; ++k) {
    const Text& line = state.entryLines[static_cast<std::size_t>(k - 1)];
    WriteLine(file, Joined({kBoxIndent, kEdgeAndBlank, line.view(),
                            Spaces(RowFill(line.size())).view(), kEdge}));
  }

  if (!settings.noPost) {
    WriteLine(file, Joined({kBoxIndent, kEdge, Spaces(kInnerWidth).view(), kEdge}));
    const Text poster = PosterText(state.posterName);
    WriteLine(file, Joined({kBoxIndent, kEdgeAndBlank, poster.view(),
                            Spaces(RowFill(poster.size())).view(), kEdge}));
  }

  // The pause shares the border's line; IsBottomBorder accepts what follows the corner.
  WriteLine(file, Joined({kBoxIndent, kBottomBorder, settings.entryPause.view()}));
  WriteLine(file, "");  // the new article's end, which the next run's scan counts

  // This bulletin carries over its own earlier lines under its own limit, apart from the ANSI
  // one's.
  WriteCarriedLines(file, state.previousAsciiLines, state.asciiCarryLimit);

  if (!settings.noEnter) {
    WriteLine(file, Joined({kContinueWords, kWaitCode, settings.noAbortCode.view()}));
  }
  CloseFile(file);
}

}  // namespace corvanto
