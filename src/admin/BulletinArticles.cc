#include "admin/BulletinArticles.h"

#include <algorithm>

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';
constexpr std::string_view kBoxIndent = "     ";
constexpr std::string_view kTabIndent = "               ";
constexpr std::string_view kTabTopLeft = "\xDA\xC4\xC4";
constexpr std::string_view kTabTopRight = "\xC4\xC4\xBF";
constexpr std::string_view kFrameTopLeft = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4  ";
constexpr std::string_view kTabRight = "  \xC3";
constexpr std::string_view kTabBottomLeft = "\xB3         \xC0\xC4\xC4";
constexpr char kEdge = '\xB3';
constexpr char kLine = '\xC4';
constexpr int kInnerWidth = 67;
constexpr std::string_view kPostedBy = "Posted by ";
constexpr std::string_view kOn = " on ";
constexpr std::size_t kDateLength = 10;

bool AllBlanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char byte) { return byte == ' '; });
}

bool AllOf(std::string_view text, char byte) {
  return std::all_of(text.begin(), text.end(), [byte](char other) { return other == byte; });
}

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsDate(std::string_view text) {
  if (text.size() != kDateLength || text[2] != '-' || text[5] != '-') return false;
  for (std::size_t at : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

bool IsBottomBorder(std::string_view line) {
  const std::size_t border = kBoxIndent.size() + 2 + kInnerWidth;
  return line.size() >= border && line.starts_with(kBoxIndent) &&
         line[kBoxIndent.size()] == '\xC0' &&
         AllOf(line.substr(kBoxIndent.size() + 1, kInnerWidth), kLine) &&
         line[border - 1] == '\xD9';
}

// Reads the box out of the plain lines of one article (its end excluded);
// false, with `problem` set, when they are not one box as the door draws it.
bool ReadBox(const std::vector<std::string_view>& lines, std::size_t firstLine,
             BulletinArticle& article) {
  const auto fail = [&](std::size_t index, const char* what) {
    article.problem = "line " + std::to_string(firstLine + index) + " " + what;
    return false;
  };
  const std::size_t borders =
      static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), IsBottomBorder));
  if (borders > 1) {
    article.problem = "lines " + std::to_string(firstLine) + " to " +
                      std::to_string(firstLine + lines.size() - 1) + " hold " +
                      std::to_string(borders) +
                      " boxes with no empty line between them, so they cannot be told apart";
    return false;
  }
  if (lines.size() < 4) return fail(0, "begins a block too short to be a box");

  // The tab's edges are not measured against the subject: an older version
  // kept a caller's escape sequences in it, which take bytes but no column.
  const std::string_view tabTop = lines[0];
  if (!tabTop.starts_with(std::string(kTabIndent) + std::string(kTabTopLeft)) ||
      !tabTop.ends_with(kTabTopRight) ||
      tabTop.size() < kTabIndent.size() + kTabTopLeft.size() + kTabTopRight.size() ||
      !AllOf(tabTop.substr(kTabIndent.size() + 3, tabTop.size() - kTabIndent.size() - 6), kLine)) {
    return fail(0, "is not the top of a subject tab");
  }

  // The subject ends at the last "  ├": only ─ and ┐ follow that one.
  const std::string_view frameTop = lines[1];
  const std::size_t subjectAt = kBoxIndent.size() + kFrameTopLeft.size();
  const std::size_t tabRightAt = frameTop.rfind(kTabRight);
  if (!frameTop.starts_with(std::string(kBoxIndent) + std::string(kFrameTopLeft)) ||
      tabRightAt == std::string_view::npos || tabRightAt < subjectAt || frameTop.back() != '\xBF' ||
      !AllOf(frameTop.substr(tabRightAt + kTabRight.size(),
                             frameTop.size() - tabRightAt - kTabRight.size() - 1),
             kLine)) {
    return fail(1, "is not the top of a box with its subject");
  }
  article.subject = std::string(frameTop.substr(subjectAt, tabRightAt - subjectAt));

  const std::string_view tabBottom = lines[2];
  const std::size_t lineAt = kBoxIndent.size() + kTabBottomLeft.size();
  const std::size_t cornerAt = tabBottom.find_first_not_of(kLine, lineAt);
  if (!tabBottom.starts_with(std::string(kBoxIndent) + std::string(kTabBottomLeft)) ||
      cornerAt == std::string_view::npos || cornerAt < lineAt + 2 ||
      tabBottom[cornerAt] != '\xD9' || tabBottom.size() < cornerAt + 2 ||
      !AllBlanks(tabBottom.substr(cornerAt + 1, tabBottom.size() - cornerAt - 2)) ||
      tabBottom.back() != kEdge) {
    return fail(2, "is not the bottom of a subject tab");
  }

  if (!IsBottomBorder(lines.back())) return fail(lines.size() - 1, "is not a box's bottom edge");

  // The rows between: "│ ", the text, blanks, "│". A text longer than the box
  // pushes the right edge out, so the edge is the last byte whatever the length.
  std::vector<std::string> rows;
  for (std::size_t index = 3; index + 1 < lines.size(); ++index) {
    const std::string_view row = lines[index];
    if (!row.starts_with(kBoxIndent) || row.size() < kBoxIndent.size() + 3 ||
        row[kBoxIndent.size()] != kEdge || row[kBoxIndent.size() + 1] != ' ' ||
        row.back() != kEdge) {
      return fail(index, "is not a row of a box");
    }
    rows.emplace_back(TrimmedRight(row.substr(kBoxIndent.size() + 2, row.size() - 8)));
  }
  // The posted-by row follows an empty row: "Posted by NAME on MM-DD-YYYY".
  if (rows.size() >= 2 && rows[rows.size() - 2].empty()) {
    const std::string_view last = rows.back();
    if (last.starts_with(kPostedBy) && last.size() >= kPostedBy.size() + kOn.size() + kDateLength &&
        last.substr(last.size() - kDateLength - kOn.size(), kOn.size()) == kOn &&
        IsDate(last.substr(last.size() - kDateLength))) {
      article.date = std::string(last.substr(last.size() - kDateLength));
      article.poster = std::string(
          last.substr(kPostedBy.size(), last.size() - kPostedBy.size() - kOn.size() - kDateLength));
      rows.resize(rows.size() - 2);
    }
  }
  article.body = std::move(rows);
  return true;
}

}  // namespace

std::string WithoutEscapes(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] != kEscape) {
      out += line[at];
      continue;
    }
    if (at + 1 < line.size() && line[at + 1] == '[') {
      // Parameters and intermediates (20h to 3Fh), then one final byte.
      at += 2;
      while (at < line.size() && line[at] >= 0x20 && line[at] <= 0x3F) ++at;
    } else {
      ++at;  // ESC and the one byte that it introduces
    }
  }
  return out;
}

BulletinArticles ReadArticles(std::string_view bytes) {
  BulletinArticles result;
  std::vector<BulletinLine>& lines = result.lines;
  // The lines of the block being read, without escape sequences; only one
  // block is held at a time, so a large bulletin takes little more memory
  // than its bytes.
  std::vector<std::string> block;
  std::size_t blockStart = 0;  // 0-based index of the block's first line
  const auto makeArticle = [&](std::size_t lineCount, std::size_t end) {
    BulletinArticle article;
    article.start = lines[blockStart].start;
    article.end = end;
    article.firstLine = blockStart + 1;
    article.lastLine = blockStart + lineCount;
    std::vector<std::string_view> plain;
    for (const std::string& line : block) {
      plain.emplace_back(line);
      article.key += line;
      article.key += '\n';
    }
    article.recognised = ReadBox(plain, blockStart + 1, article);
    return article;
  };

  // The lines as the door reads them; 1Ah ends the file, and what follows it
  // stays with the closing part.
  std::size_t at = 0;
  std::string text;
  while (at < bytes.size() && bytes[at] != '\x1A') {
    BulletinLine line;
    line.start = at;
    text.clear();
    bool afterLineFeed = false;
    for (;;) {
      if (at == bytes.size() || bytes[at] == '\x1A') break;
      const char byte = bytes[at++];
      if (byte == '\r' && !afterLineFeed) {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      afterLineFeed = byte == '\n';
      if (byte != '\0') text += byte;
    }
    line.end = at;
    lines.push_back(line);
    const std::size_t index = lines.size() - 1;
    if (index < 2) {
      result.headerEnd = line.end;
      blockStart = index + 1;
      continue;
    }
    if (!AllBlanks(text)) {
      block.emplace_back(TrimmedRight(WithoutEscapes(text)));
      continue;
    }
    result.articles.push_back(makeArticle(index - blockStart + 1, line.end));
    block.clear();
    blockStart = index + 1;
  }

  // A run without a closing prompt ends the file with the last article end,
  // and the next run with one carries every line but the last: the oldest
  // article then stands before the closing prompt without its end. It is
  // still one article when its lines are one box.
  if (block.size() > 1) {
    if (!IsBottomBorder(block.back())) block.pop_back();  // the closing prompt
    BulletinArticle article = makeArticle(block.size(), lines[blockStart + block.size() - 1].end);
    if (article.recognised) {
      result.articles.push_back(std::move(article));
      blockStart += block.size();
    }
  }
  result.closingStart = blockStart < lines.size() ? lines[blockStart].start
                        : lines.empty()           ? 0
                                                  : lines.back().end;
  // After the last article end the door expects the closing prompt alone, or
  // nothing at all when it was written without one.
  if (lines.size() > blockStart + 1) {
    result.problems.push_back("lines " + std::to_string(blockStart + 1) + " to " +
                              std::to_string(lines.size() - 1) +
                              " follow the last article with no empty line to end them");
  }
  return result;
}

std::string WithoutArticles(std::string_view bytes, const BulletinArticles& articles,
                            const std::vector<std::size_t>& removed) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t kept = 0;  // bytes before this have been dealt with
  for (std::size_t index = 0; index < articles.articles.size(); ++index) {
    if (std::find(removed.begin(), removed.end(), index) == removed.end()) continue;
    const BulletinArticle& article = articles.articles[index];
    out.append(bytes.substr(kept, article.start - kept));
    kept = article.end;
  }
  out.append(bytes.substr(kept));
  return out;
}

}  // namespace corvanto
