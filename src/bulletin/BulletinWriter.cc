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

void WriteBulletin(TextFile& file, const BulletinControls& controls, const BulletinColours& colours,
                   const NewArticle& article, const PreviousBulletin& previous,
                   std::size_t carryLimit) {
  const Text& subject = article.subject;
  const int subjectFill = SubjectFill(subject.size());
  const Text subjectLine = RepeatByte(static_cast<int>(subject.size()), kLine);
  // A box line: the indent, the box colours, then its pieces; the right edge
  // goes back to the border colour where a coloured text stood before it.
  auto boxLine = [&](std::initializer_list<std::string_view> pieces) {
    WriteText(file, kBoxIndent);
    WriteText(file, colours.box);
    for (const std::string_view piece : pieces) WriteText(file, piece);
    WriteLine(file, colours.lineEnd);
  };
  auto textRow = [&](const std::string& colour, const Text& text) {
    boxLine({kEdgeAndBlank, colour, text.view(), Spaces(RowFill(text.size())).view(),
             colours.border, kEdge});
  };

  WriteLine(file, Joined({kClearScreen, controls.noAbortCode.view(), controls.enterAllCode.view(),
                          colours.title, kBulletinTitle, Spaces(kTitleGap).view(),
                          controls.abortPrompt.view()}));
  WriteLine(file, "");

  WriteLine(file, Joined({kTabIndent, colours.box, kTabTopLeft, subjectLine.view(), kTabTopRight,
                          colours.lineEnd}));
  boxLine({kFrameTopLeft, colours.subject, subject.view(), colours.border, kTabRight,
           RepeatByte(subjectFill, kLine).view(), kFrameTopRight});
  boxLine({kEdge, kTabGap, kTabBottomLeft, subjectLine.view(), kTabBottomRight,
           Spaces(subjectFill).view(), kEdge});
  for (const Text& line : article.body) textRow(colours.body, line);
  if (!controls.noPost) {
    boxLine({kEdge, Spaces(kInnerWidth).view(), kEdge});
    textRow(colours.subject, PosterText(article.posterName, article.postedDate));
  }
  WriteLine(file, Joined({kBoxIndent, colours.box, kBottomBorder, colours.boxEnd,
                          controls.entryPause.view()}));
  WriteLine(file, "");  // the new article's end, which the next run's scan counts

  WriteCarriedLines(file, previous, carryLimit);

  if (!controls.noEnter) {
    WriteLine(file, Joined({colours.prompt, kContinueWords, colours.wait, kWaitCode,
                            controls.noAbortCode.view()}));
  }
}

}  // namespace corvanto
