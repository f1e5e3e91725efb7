/*
 * Turns a board's index into the text table or the JSON object that goes to standard output. Both
 * printers let ReadIndexed hand them the articles and print each one as it arrives, so no list of
 * finished rows is built up. Layout problems take a separate path through ReportLayoutProblems,
 * which passes sentences to a callback: the table sends them to standard error, the JSON puts them
 * into its own array after the articles.
 */
#include "admin/ArticleListing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "textio/Cp437.h"

namespace corvanto {
namespace {

std::string Padded(const std::string& utf8, std::size_t characters) {
  std::size_t count = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
  // letter such as C3 A9 counts as one and padding it to 4 adds three spaces.
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count >= characters ? utf8 : utf8 + std::string(characters - count, ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Each CP437 byte is turned into its character before the test for quote and backslash, and then
// written as UTF-8.
std::string JsonString(const std::string& cp437) {
  std::string out = "\"";
  for (const char byte : cp437) {
    const char32_t code = Cp437Glyph(static_cast<unsigned char>(byte));
    if (code == U'"' || code == U'\\') out += '\\';
    AppendUtf8(out, code);
  }
  return out + "\"";
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// Answers from the map alone, so callers learn whether a second reading of the bulletin is needed.
bool HasArticleProblems(const BulletinFile& file) {
  return std::any_of(file.map.articles.begin(), file.map.articles.end(),
                     [](const ArticleMark& mark) { return !mark.recognised; });
}

std::string TableRow(std::size_t number, std::size_t width, const IndexEntry& entry,
                     const BulletinArticle& article) {
  std::string row =
      RightAligned(std::to_string(number), width) + "  " + ArticleId(article.text) + "  ";
  // Without one box there are no fields to show; number, id and holder still stand, and the reason
  // takes the subject's place.
  if (!article.recognised) {
    return row + Padded("?", 10) + "  " + RightAligned("?", 4) + "  " +
           Padded(WhereHeld(entry), 5) + "  " + Padded("?", 20) +
           "  (not one box: " + ShownText(article.problem) + ")\n";
  }
  const BoxFields& box = article.box;
  return row + Padded(box.date.empty() ? "-" : box.date, 10) + "  " +
         RightAligned(std::to_string(box.bodyLines), 4) + "  " + Padded(WhereHeld(entry), 5) +
         "  " + Padded(box.poster.empty() ? "-" : ShownText(box.poster), 20) + "  " +
         ShownText(box.subject) + "\n";
}

std::string JsonArticle(std::size_t number, const IndexEntry& entry,
                        const BulletinArticle& article) {
  const BoxFields& box = article.box;
  // Number 1 opens the list without a comma, so the entries must arrive from 1 upwards.
  return (number == 1 ? "\n  " : ",\n  ") + std::string("{\"number\": ") + std::to_string(number) +
         ", \"id\": \"" + ArticleId(article.text) + "\"" +
         ", \"recognised\": " + Flag(article.recognised) + ", \"date\": " + JsonString(box.date) +
         ", \"poster\": " + JsonString(box.poster) + ", \"subject\": " + JsonString(box.subject) +
         ", \"bodyLines\": " + std::to_string(box.bodyLines) +
         ", \"inAnsi\": " + Flag(entry.ansi.has_value()) +
         ", \"inAscii\": " + Flag(entry.ascii.has_value()) + "}";
}

const auto kEveryEntry = [](std::size_t, const IndexEntry&) { return true; };

}  // namespace

// Relies on an entry having at least one place, as IndexArticles builds them; one with neither
// would read "ASCII".
const char* WhereHeld(const IndexEntry& entry) {
  return entry.ansi && entry.ascii ? "both" : entry.ansi ? "ANSI" : "ASCII";
}

bool HasLayoutProblems(const Board& board) {
  for (const BulletinFile* file : {&board.ansi, &board.ascii}) {
    if (file->present && (!file->map.problems.empty() || HasArticleProblems(*file))) return true;
  }
  return false;
}

void ReportLayoutProblems(const Board& board,
                          const std::function<void(const std::string& problem)>& report) {
  for (const BulletinFile* file : {&board.ansi, &board.ascii}) {
    if (!file->present) continue;
    for (const std::string& problem : file->map.problems) report(file->shown + ": " + problem);
    if (!HasArticleProblems(*file)) continue;
    // The marks only flag these articles here; the wording of each problem comes from reading the
    // article again.
    ReadPicked(
        *file, ArticleReader::Keep::Marks,
        [&](std::size_t index) { return !file->map.articles[index].recognised; },
        [&](std::size_t, const BulletinArticle& article) {
          report(file->shown + ": " + article.problem);
        });
  }
}

void PrintArticleTable(const Board& board) {
  if (board.index.empty()) {
    Print("no articles\n");
  } else {
    // The highest number sets the width: with 120 articles it is 3, and 7 is shown as "  7". The
    // header's gaps match the column widths in TableRow, so change both together.
    const std::size_t width = std::to_string(board.index.size()).size();
    Print(RightAligned("#", width) + "  Id        Date        Body  In     " +
          Padded("Poster", 20) + "  Subject\n");
    ReadIndexed(board, ArticleReader::Keep::Fields, kEveryEntry,
                [&](std::size_t number, const IndexEntry& entry, const BulletinArticle& article) {
                  Print(TableRow(number, width, entry, article));
                });
  }
  // Standard output may be buffered; flushing it keeps the warnings below the table when both
  // streams reach one terminal.
  std::fflush(stdout);
  ReportLayoutProblems(board, [](const std::string& problem) {
    const std::string line = "corvanto-admin: warning: " + Printable(problem) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  });
}

void PrintArticleJson(const Board& board) {
  Print("{\"ansi\": " + std::string(Flag(board.ansi.present)) +
        ", \"ascii\": " + Flag(board.ascii.present) + ",\n \"articles\": [");
  ReadIndexed(board, ArticleReader::Keep::Fields, kEveryEntry,
              [](std::size_t number, const IndexEntry& entry, const BulletinArticle& article) {
                Print(JsonArticle(number, entry, article));
              });
  Print(board.index.empty() ? "],\n \"problems\": [" : "\n ],\n \"problems\": [");
  // Problems carry no number, so this flag places the commas, and still being true at the end
  // means the array stayed empty.
  bool first = true;
  ReportLayoutProblems(board, [&](const std::string& problem) {
    Print((first ? "\n  " : ",\n  ") + JsonString(problem));
    first = false;
  });
  Print(first ? "]}\n" : "\n ]}\n");
}

}  // namespace corvanto
