// The HTML page of `corvanto-admin html` opened in a real browser: Debian's
// chromium in headless mode lays the page out, and a probe script added to a
// copy of the page reports where each character stands and its colours.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

constexpr int kLeftEdge = 6;
constexpr int kRightEdge = 74;
// The page starts with the articles: the bulletin's banner, its prompts and
// the host's waits are left out, so the tab's top is the first row.
constexpr int kFrameTopRow = 2;
constexpr int kBottomRow = 7;
constexpr int kBodyRow = 4;

const std::string kBrightYellow = "rgb(255, 255, 85)";
const std::string kBlue = "rgb(0, 0, 170)";
const std::string kBrightCyan = "rgb(85, 255, 255)";
const std::string kBrightWhite = "rgb(255, 255, 255)";

// For each character of the page's grid, one line: row, column, its code
// point, its foreground and background colour, and its width in pixels.
const char* const kProbe = R"(<script>
const screen = document.querySelector('pre.screen');
const origin = screen.getBoundingClientRect();
const walker = document.createTreeWalker(screen, NodeFilter.SHOW_TEXT);
const lines = [];
let cellWidth = 0, rowHeight = 0;
while (walker.nextNode()) {
  const node = walker.currentNode;
  for (let i = 0; i < node.data.length; i++) {
    if (node.data[i] === '\n') continue;
    const range = document.createRange();
    range.setStart(node, i);
    range.setEnd(node, i + 1);
    const box = range.getBoundingClientRect();
    if (cellWidth === 0) { cellWidth = box.width; rowHeight = box.height; }
    const style = getComputedStyle(node.parentElement);
    const background = style.backgroundColor;
    lines.push([Math.round((box.top - origin.top) / rowHeight) + 1,
                Math.round((box.left - origin.left) / cellWidth) + 1,
                node.data.codePointAt(i), style.color, background,
                box.width.toFixed(3)].join('|'));
  }
}
const out = document.createElement('pre');
out.id = 'probe';
const shown = document.body.innerText;
out.textContent = 'title|' + document.title + '|heading|' +
    document.querySelector('h1').innerText + '|prompts|' +
    (shown.includes('Press') || shown.includes('Continue') ? 'shown' : 'none') + '\n' +
    lines.join('\n') + '\n';
document.body.appendChild(out);
</script>
)";

struct Cell {
  char32_t character = U' ';
  std::string foreground;
  std::string background;
  std::string width;
};

std::string Browser() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (fs::exists(path)) return path;
  }
  return "";
}

TEST(AdminBrowser, TheHtmlPageShowsTheBoxInItsColumnsAndColoursWithoutThePrompts) {
  const std::string browser = Browser();
  if (browser.empty()) {
    std::cout << "SKIPPED: chromium is not installed, so the HTML page is not checked in a "
                 "browser (make test installs it when run as root)\n";
    GTEST_SKIP() << "chromium is not installed";
  }
  TempDir node;
  CopyFixture(node, "worked-example/after");
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    node.Write(name, ReplaceAll(node.Read(name), "@DATE@", "01-02-1993"));
  }
  const AdminResult html =
      RunAdminIn(node.path(), {"html", "--title", "Fresh & Co BBS", "-o", "news.html"});
  ASSERT_EQ(0, html.exitStatus) << html.standardError;
  const std::string page = node.Read("news.html");
  const std::size_t end = page.rfind("</body>");
  ASSERT_NE(std::string::npos, end);
  node.Write("probe.html", page.substr(0, end) + kProbe + page.substr(end));

  const AdminResult run =
      RunAdminIn(node.path(),
                 {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-extensions", "--user-data-dir=" + (node.path() / "profile").string(),
                  "--dump-dom", "file://" + (node.path() / "probe.html").string()},
                 browser);
  ASSERT_EQ(0, run.exitStatus) << run.standardError;
  const std::size_t begin = run.standardOutput.find("<pre id=\"probe\">");
  ASSERT_NE(std::string::npos, begin) << run.standardOutput;
  std::istringstream lines(
      run.standardOutput.substr(begin, run.standardOutput.find("</pre>", begin) - begin));
  std::map<std::pair<int, int>, Cell> cells;
  std::string line;
  std::getline(lines, line);  // the opening tag and what the page shows besides its grid
  EXPECT_EQ("<pre id=\"probe\">title|Fresh &amp; Co BBS|heading|Fresh &amp; Co BBS|prompts|none",
            line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string row, column, code;
    Cell cell;
    std::getline(fields, row, '|');
    std::getline(fields, column, '|');
    std::getline(fields, code, '|');
    std::getline(fields, cell.foreground, '|');
    std::getline(fields, cell.background, '|');
    std::getline(fields, cell.width, '|');
    cell.character = static_cast<char32_t>(std::stoul(code));
    ASSERT_TRUE(cells.emplace(std::pair{std::stoi(row), std::stoi(column)}, cell).second) << line;
  }
  ASSERT_GT(cells.size(), 400u);
  // Every glyph takes one cell of the same width, box drawing too.
  for (const auto& [place, cell] : cells) {
    EXPECT_EQ(cells.begin()->second.width, cell.width)
        << "row " << place.first << " column " << place.second;
  }

  for (int row = kFrameTopRow; row <= kBottomRow; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const bool top = row == kFrameTopRow;
    const bool bottom = row == kBottomRow;
    const Cell& left = cells[{row, kLeftEdge}];
    const Cell& right = cells[{row, kRightEdge}];
    EXPECT_EQ(static_cast<std::uint32_t>(top      ? U'┌'
                                         : bottom ? U'└'
                                                  : U'│'),
              static_cast<std::uint32_t>(left.character));
    EXPECT_EQ(static_cast<std::uint32_t>(top      ? U'┐'
                                         : bottom ? U'┘'
                                                  : U'│'),
              static_cast<std::uint32_t>(right.character));
    for (const Cell* edge : {&left, &right}) {
      EXPECT_EQ(kBrightYellow, edge->foreground);
      EXPECT_EQ(kBlue, edge->background);
    }
    // Nothing drawn right of the edge; blanks of the terminal's own colours left of it.
    EXPECT_EQ(0u, cells.count({row, kRightEdge + 1}));
    EXPECT_EQ(static_cast<std::uint32_t>(U' '),
              static_cast<std::uint32_t>(cells[{row, kLeftEdge - 1}].character));
  }
  // "Hello" in white from column 19 on the frame's top, "World" in cyan from column 8 below.
  const std::u32string hello = U"Hello", world = U"World";
  for (int index = 0; index < 5; ++index) {
    const Cell& subject = cells[{kFrameTopRow, 19 + index}];
    EXPECT_EQ(static_cast<std::uint32_t>(hello[index]),
              static_cast<std::uint32_t>(subject.character));
    EXPECT_EQ(kBrightWhite, subject.foreground);
    EXPECT_EQ(kBlue, subject.background);
    const Cell& body = cells[{kBodyRow, 8 + index}];
    EXPECT_EQ(static_cast<std::uint32_t>(world[index]), static_cast<std::uint32_t>(body.character));
    EXPECT_EQ(kBrightCyan, body.foreground);
    EXPECT_EQ(kBlue, body.background);
  }
}

}  // namespace
}  // namespace corvanto
