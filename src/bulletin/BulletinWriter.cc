/*
 * Writes a whole bulletin in order: a two-line header, the new article in its box, the articles
 * carried over from the previous bulletin, then the closing prompt. Colours are strings placed
 * between the pieces of a line, so the layout code does not depend on what they hold. The scan in
 * BulletinScan reads this layout back on a later run, so adding or removing lines here changes
 * what it carries.
 */
#include "bulletin/BulletinWriter.h"

#include <string_view>

#include "bulletin/BulletinBox.h"

namespace corvanto {
namespace {

constexpr std::string_view kEsc = "\x1B[";

std::string Sgr(const Text& parameters) { return std::string(kEsc) + parameters.bytes() + "m"; }

}  // namespace

BulletinColours AnsiColours(const Text& background, const Text& border, const Text& subject,
                            const Text& foreground) {
  BulletinColours colours;
  colours.title = "\x1B[1;32m";  // bold green
  // Background "44" and border "36" give ESC[1;44;36m. The other colours do not add the background
  // themselves: within a row it lasts from here until lineEnd resets it.
  colours.box = Sgr("1;" + background + ";" + border);
  colours.subject = Sgr(subject);
  colours.body = Sgr(foreground);
  colours.border = Sgr(border);
  colours.lineEnd = "\x1B[0m";
  colours.boxEnd = "\x1B[0;1;37m";  // reset, then bold white
  colours.prompt = "\x1B[35m";      // magenta
  colours.wait = "\x1B[37m";        // white
  return colours;
}

namespace {

// A box line: the indent, the box colours, then its pieces; the right edge
// goes back to the border colour where a coloured text stood before it.
void WriteBoxLine(TextFile& file, const BulletinColours& colours,
                  std::initializer_list<std::string_view> pieces) {
  WriteText(file, kBoxIndent);
  WriteText(file, colours.box);
  for (const std::string_view piece : pieces) WriteText(file, piece);
  WriteLine(file, colours.lineEnd);
}

// The fill is worked out from the text alone, because the colour codes take up no column on the
// screen.
void WriteTextRow(TextFile& file, const BulletinColours& colours, const std::string& colour,
                  const Text& text) {
  WriteBoxLine(file, colours,
               {kEdgeAndBlank, colour, text.view(), Spaces(RowFill(text.size())).view(),
                colours.border, kEdge});
}

}  // namespace

void WriteBoxTop(TextFile& file, const BulletinColours& colours, const Text& subject,
                 std::span<const Text> body) {
  const int subjectFill = SubjectFill(subject.size());
  const Text subjectLine = RepeatByte(static_cast<int>(subject.size()), kLine);
  WriteLine(file, Joined({kTabIndent, colours.box, kTabTopLeft, subjectLine.view(), kTabTopRight,
                          colours.lineEnd}));
  WriteBoxLine(file, colours,
               {kFrameTopLeft, colours.subject, subject.view(), colours.border, kTabRight,
                RepeatByte(subjectFill, kLine).view(), kFrameTopRight});
  WriteBoxLine(file, colours,
               {kEdge, kTabGap, kTabBottomLeft, subjectLine.view(), kTabBottomRight,
                Spaces(subjectFill).view(), kEdge});
  // Even an empty body line gets its edges, so the scan does not take it for the end of the
  // article.
  for (const Text& line : body) WriteTextRow(file, colours, colours.body, line);
}

void WriteBulletin(TextFile& file, const BulletinControls& controls, const BulletinColours& colours,
                   const NewArticle& article, const PreviousBulletin& previous,
                   std::size_t carryLimit) {
  WriteLine(file, Joined({kClearScreen, controls.noAbortCode.view(), controls.enterAllCode.view(),
                          colours.title, kBulletinTitle, Spaces(kTitleGap).view(),
                          controls.abortPrompt.view()}));
  WriteLine(file, "");

  WriteBoxTop(file, colours, article.subject, article.body);
  if (!controls.noPost) {
    WriteBoxLine(file, colours, {kEdge, Spaces(kInnerWidth).view(), kEdge});
    WriteTextRow(file, colours, colours.subject,
                 PosterText(article.posterName, article.postedDate));
  }
  WriteLine(file, Joined({kBoxIndent, colours.box, kBottomBorder, colours.boxEnd,
                          controls.entryPause.view()}));
  WriteLine(file, "");  // the new article's end, which the next run's scan counts

  // With a scan in hand the limit is found while copying, so the carryLimit parameter is ignored
  // here. Otherwise it must come from the same scan that filled `previous`.
  if (previous.scanInHand) {
    (void)ScanAndCopyCarriedLines(file, previous);
  } else {
    WriteCarriedLines(file, previous, carryLimit);
  }

  // The prompt has to be the last line: a scan that reaches the end of the file drops that line
  // unless noEnter is set. Of 20 lines it then carries 3 to 19.
  if (!controls.noEnter) {
    WriteLine(file, Joined({colours.prompt, kContinueWords, colours.wait, kWaitCode,
                            controls.noAbortCode.view()}));
  }
}

}  // namespace corvanto
