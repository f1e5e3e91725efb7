#include "web/WebPage.h"

#include <algorithm>
#include <array>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "bulletin/BulletinArticles.h"
#include "platform/Files.h"
#include "textio/Cp437.h"
#include "textio/StopRun.h"

namespace corvanto {
namespace {

// A block of the bulletin read at once, and the bytes the page gathers
// before they go to the sink.
constexpr std::size_t kBlockSize = 64 * 1024;

// The 16 colours of the PC screen, in the ANSI order; 8 to 15 are the bright ones.
constexpr const char* kPalette[16] = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF",
};

// Each character of the screen as the page writes it: its glyph in UTF-8,
// the markup's own characters escaped; made once, so a row goes out as a
// few appends of whole pieces.
struct Glyphs {
  std::array<std::string, 256> text;
  Glyphs() {
    for (int byte = 0; byte < 256; ++byte) {
      std::string& out = text[static_cast<std::size_t>(byte)];
      if (byte == '&') {
        out = "&amp;";
      } else if (byte == '<') {
        out = "&lt;";
      } else if (byte == '>') {
        out = "&gt;";
      } else {
        AppendUtf8(out, Cp437Glyph(static_cast<unsigned char>(byte)));
      }
    }
  }
};

const Glyphs& PageGlyphs() {
  static const Glyphs glyphs;
  return glyphs;
}

// The opening of a span in each pair of colours: 16 foregrounds, 8 backgrounds.
struct SpanOpenings {
  std::array<std::string, 16 * 8> text;
  SpanOpenings() {
    for (std::size_t foreground = 0; foreground < 16; ++foreground) {
      for (std::size_t background = 0; background < 8; ++background) {
        text[foreground * 8 + background] = "<span class=\"f" + std::to_string(foreground) + " b" +
                                            std::to_string(background) + "\">";
      }
    }
  }
};

const std::string& SpanOpening(int foreground, int background) {
  static const SpanOpenings openings;
  const auto pair = static_cast<std::size_t>(((foreground & 15) << 3) | (background & 7));
  return openings.text[pair];
}

// The page's style: the heading, the grid, and a class for each colour.
void AppendStyle(std::string& out) {
  out +=
      "<style>\n"
      "body { background: #000000; color: #AAAAAA; margin: 1em; }\n"
      "h1 { font: bold 20px \"DejaVu Sans Mono\", \"Liberation Mono\", \"Consolas\", monospace;\n"
      "  color: #55FF55; margin: 0 0 1em 0; }\n"
      "pre.screen { display: inline-block; margin: 0; width: 80ch; color: #AAAAAA;\n"
      "  background: #000000; line-height: 1.15;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", \"Consolas\", monospace;\n"
      "  font-size: 16px; font-variant-ligatures: none; }\n"
      "p.note { font-family: monospace; color: #55FFFF; }\n"
      "nav { font-family: monospace; margin: 1em 0; }\n"
      "nav a { color: #FFFF55; margin-right: 1em; }\n";
  for (int index = 0; index < 16; ++index) {
    out += ".f" + std::to_string(index) + " { color: " + kPalette[index] + "; }\n";
  }
  for (int index = 0; index < 8; ++index) {
    out += ".b" + std::to_string(index) + " { background: " + kPalette[index] + "; }\n";
  }
  out += "</style>\n";
}

// One row: a span for each run of cells in the same colours.
void AppendRow(std::string& out, const CallerScreen& screen, int row) {
  const int used = screen.UsedColumns(row);
  const std::span<const CallerCell> cells = screen.RowCells(row);
  const Glyphs& glyphs = PageGlyphs();
  CallerCell pen;
  for (int column = 0; column < used; ++column) {
    const CallerCell cell = cells[static_cast<std::size_t>(column)];
    CallerCell colours = cell;
    colours.character = ' ';
    if (column == 0 || colours != pen) {
      if (column != 0) out += "</span>";
      out += SpanOpening(cell.foreground + (cell.bold ? 8 : 0), cell.background);
      pen = colours;
    }
    out += glyphs.text[cell.character];
  }
  if (used > 0) out += "</span>";
  out += '\n';
}

// The page as it is made: the rows of the screen go out once no later byte
// can change them, so the screen holds a page of rows at most.
class PageWriter {
 public:
  PageWriter(const PageOptions& options, ByteSink& sink) : sink_(sink), links_(options.links) {
    const std::string title = MarkupEscaped(options.title);
    out_ = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    if (!options.made.empty()) {
      out_ +=
          "<meta name=\"corvanto-bulletins\" content=\"" + MarkupEscaped(options.made) + "\">\n";
    }
    out_ += "<title>" + title + "</title>\n";
    if (!options.feedLink.empty()) {
      out_ += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + title +
              "\" href=\"" + MarkupEscaped(options.feedLink) + "\">\n";
    }
    AppendStyle(out_);
    out_ += "</head>\n<body>\n<h1>" + title + "</h1>\n";
    if (!options.note.empty())
      out_ += "<p class=\"note\">" + MarkupEscaped(options.note) + "</p>\n";
  }

  // The article that begins here, at the start of a row, is anchored there.
  void Mark(std::string_view id) {
    marks_.emplace_back(dropped_ + screen_.CursorRow(), ArticleAnchor(id));
  }

  void Show(std::string_view bytes) {
    screen_.Show(bytes);
    const int settled = screen_.SettledRows();
    if (settled < CallerScreen::kPageRows) return;
    for (int row = 0; row < settled; ++row) Row(row);
    screen_.DropRows(settled);
    dropped_ += settled;
    if (out_.size() >= kBlockSize) Flush();
  }

  void Finish() {
    for (int row = 0; row < ShownRows(screen_); ++row) Row(row);
    out_ += gridOpen_ ? "</pre>\n" : "<p>No news yet.</p>\n";
    if (!links_.empty()) {
      out_ += "<nav>";
      for (const PageLink& link : links_) {
        out_ += "<a href=\"" + MarkupEscaped(link.href) + "\">" + MarkupEscaped(link.text) + "</a>";
      }
      out_ += "</nav>\n";
    }
    out_ += "</body>\n</html>\n";
    Flush();
  }

 private:
  void Row(int row) {
    std::string& grid = Grid();
    const long long at = dropped_ + row;
    bool anchored = false;
    while (!marks_.empty() && marks_.front().first <= at) {
      // Two articles of one text share an id: the first keeps the anchor.
      if (!anchored) grid += "<span id=\"" + marks_.front().second + "\"></span>";
      anchored = true;
      marks_.pop_front();
    }
    AppendRow(grid, screen_, row);
  }
  std::string& Grid() {
    if (!gridOpen_) out_ += "<pre class=\"screen\">";
    gridOpen_ = true;
    return out_;
  }
  void Flush() {
    sink_.Put(out_);
    out_.clear();
  }

  ByteSink& sink_;
  std::vector<PageLink> links_;
  CallerScreen screen_;
  std::string out_;
  bool gridOpen_ = false;
  long long dropped_ = 0;                                // rows gone out and dropped so far
  std::deque<std::pair<long long, std::string>> marks_;  // the rows articles begin at
};

}  // namespace

std::string ArticleAnchor(std::string_view id) { return "a-" + std::string(id); }

std::string MarkupEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    switch (byte) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += byte;
    }
  }
  return out;
}

void WriteBoardPage(const std::string& bulletin, const PageOptions& options, ByteSink& sink) {
  PageWriter page(options, sink);
  if (bulletin.empty()) return page.Finish();
  // The articles are the bytes from the header's end to the closing
  // prompt, as the door's scan finds them.
  const BulletinMap map = MapBulletin(bulletin, ArticleReader::Keep::Ids);
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  CheckFileCall(files.Open(bulletin, FileMode::Read, handle), StopPlace::OpenFile, bulletin);
  std::vector<char> block(kBlockSize);
  std::int64_t at = 0;
  std::size_t next = 0;  // the article to anchor next
  while (at < map.closingStart) {
    std::size_t got = 0;
    const FileFault fault = files.Read(handle, block.data(), block.size(), got);
    if (fault != FileFault::None) (void)files.Close(handle);
    CheckFileCall(fault, StopPlace::ReadFile, bulletin);
    if (got == 0) break;
    const std::int64_t end = at + static_cast<std::int64_t>(got);
    std::int64_t from = std::max(at, map.headerEnd);
    // Each article is shown up to its end, then the next one is anchored.
    while (from < std::min(end, map.closingStart)) {
      while (next < map.articles.size() && map.StartOf(next) <= from) {
        page.Mark(ArticleId(map.articles[next++].text));
      }
      std::int64_t to = std::min(end, map.closingStart);
      if (next < map.articles.size()) to = std::min(to, map.StartOf(next));
      page.Show(std::string_view(block.data() + (from - at), static_cast<std::size_t>(to - from)));
      from = to;
    }
    at = end;
  }
  (void)files.Close(handle);
  page.Finish();
}

void WriteArticlesPage(const std::vector<PageArticle>& articles, const PageOptions& options,
                       ByteSink& sink) {
  PageWriter page(options, sink);
  for (const PageArticle& article : articles) {
    page.Mark(article.id);
    page.Show(article.bytes);
  }
  page.Finish();
}

}  // namespace corvanto
