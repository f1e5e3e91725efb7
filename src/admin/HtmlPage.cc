/*
 * Turns a screen of CP437 cells into one standalone HTML string, and puts such a string in place
 * of a file. `HtmlPage` builds head, style and rows in order into a single string that the helpers
 * append to; the `f` and `b` classes a row uses are the ones the style defines. `WriteHtmlPage`
 * takes finished text and knows nothing of screens, so the page is complete before the file is
 * touched.
 */
#include "admin/HtmlPage.h"

#include "admin/AdminBoard.h"
#include "bulletin/FileReplacement.h"
#include "platform/Files.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

// The 16 colours of the PC screen, in the ANSI order; 8 to 15 are the bright ones.
constexpr const char* kPalette[16] = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF",
};

// Takes one CP437 byte. Quotes are not escaped, so the result fits element text but not an
// attribute value.
void AppendHtmlCharacter(std::string& out, unsigned char character) {
  switch (character) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    default:
      AppendUtf8(out, Cp437Glyph(character));
  }
}

void AppendHtmlText(std::string& out, std::string_view text) {
  for (const char byte : text) AppendHtmlCharacter(out, static_cast<unsigned char>(byte));
}

// The page's style: the grid, and a class for each colour.
void AppendStyle(std::string& out) {
  out +=
      "<style>\n"
      "body { background: #000000; margin: 1em; }\n"
      "pre.screen { display: inline-block; margin: 0; width: 80ch; color: #AAAAAA;\n"
      "  background: #000000; line-height: 1.15;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", \"Consolas\", monospace;\n"
      "  font-size: 16px; font-variant-ligatures: none; }\n";
  for (int index = 0; index < 16; ++index) {
    out += ".f" + std::to_string(index) + " { color: " + kPalette[index] + "; }\n";
  }
  // Backgrounds get only the first eight colours, where `f` has sixteen: bold does not brighten a
  // background.
  for (int index = 0; index < 8; ++index) {
    out += ".b" + std::to_string(index) + " { background: " + kPalette[index] + "; }\n";
  }
  out += "</style>\n";
}

// One row: a span for each run of cells in the same colours.
void AppendRow(std::string& out, const CallerScreen& screen, int row) {
  const int used = screen.UsedColumns(row);
  bool open = false;
  CallerCell pen;
  for (int column = 0; column < used; ++column) {
    const CallerCell cell = screen.Cell(row, column);
    CallerCell colours = cell;
    colours.character = ' ';
    // The character is blanked in `colours`, so a change of letter alone does not split a run.
    // Column 0 opens a span in any case, as the fresh `pen` could happen to match the first cell.
    if (column == 0 || colours != pen) {
      if (open) out += "</span>";
      // Bold picks the bright half of the palette: foreground 3 with bold becomes f11, #FFFF55.
      const int foreground = cell.foreground + (cell.bold ? 8 : 0);
      out += "<span class=\"f" + std::to_string(foreground) + " b" +
             std::to_string(cell.background) + "\">";
      open = true;
      pen = colours;
    }
    AppendHtmlCharacter(out, cell.character);
  }
  if (open) out += "</span>";
  out += '\n';
}

}  // namespace

std::string HtmlPage(const CallerScreen& screen, std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlText(out, title);
  out += "</title>\n";
  AppendStyle(out);
  out += "</head>\n<body>\n<pre class=\"screen\">";
  for (int row = 0; row < ShownRows(screen); ++row) AppendRow(out, screen, row);
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

void WriteHtmlPage(const std::string& name, std::string_view page) {
  FileStatus status;
  if (const FileFault fault = CurrentFileServices().Status(name, status);
      fault != FileFault::None) {
    StopAdmin(name + ": " + FileFaultMessage(fault));
  }
  // A name with no entry yet passes, so a first write works like a later one.
  if (status.kind != EntryKind::Missing && status.kind != EntryKind::File) {
    StopAdmin(name + ": not a file");
  }
  FileReplacement replacement(name);
  WriteText(replacement.file(), page);
  replacement.Commit();
}

}  // namespace corvanto
