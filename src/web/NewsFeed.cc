/*
 * Builds an Atom feed as text and hands it to a ByteSink: the feed's head, then an entry for each
 * recognised article up to the limit, then the closing tag. Both writers share FeedHead and
 * AppendEntry; one reads a bulletin article by article and passes text on in pieces, the other
 * walks a vector and puts the whole feed at once. Ids come from UuidUrn, so they depend on the
 * board's key and a name alone.
 */
#include "web/NewsFeed.h"

#include <cstdio>

#include "bulletin/BulletinArticles.h"
#include "textio/ByteHash.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

// CP437 text as UTF-8 markup text.
std::string FeedText(std::string_view cp437) {
  std::string utf8;
  // The cast keeps bytes from 80h up from turning negative where char is signed.
  for (const char byte : cp437) AppendUtf8(utf8, Cp437Glyph(static_cast<unsigned char>(byte)));
  return MarkupEscaped(utf8);
}

bool Digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// MM-DD-YYYY as noon UTC of that day; "" for a date that is not one.
std::string AtomDate(const std::string& date) {
  // The length is tested first, so the indexing and substr calls stay in range and stoi gets
  // digits alone. "12-26-2026" gives "2026-12-26T12:00:00Z".
  if (date.size() != 10 || date[2] != '-' || date[5] != '-' || !Digits(date.substr(0, 2)) ||
      !Digits(date.substr(3, 2)) || !Digits(date.substr(6))) {
    return "";
  }
  const int month = std::stoi(date.substr(0, 2));
  const int day = std::stoi(date.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  return date.substr(6) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + "T12:00:00Z";
}

void AppendEntry(std::string& out, const FeedOptions& options, const BulletinArticle& article) {
  const BoxFields& box = article.box;
  const std::string date = AtomDate(box.date);
  // Atom requires an updated time in every entry, so an undated article takes the feed's; its
  // published element is left out below.
  const std::string when = date.empty() ? options.updated : date;
  char hash[20];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(article.text.hash));
  out += "<entry>\n<id>" + UuidUrn(options.key, hash) + "</id>\n";
  out += "<title type=\"text\">" + FeedText(box.subject) + "</title>\n";
  if (!options.articlePage.empty()) {
    out += "<link rel=\"alternate\" type=\"text/html\" href=\"" +
           MarkupEscaped(options.baseUrl + options.articlePage + "#" +
                         ArticleAnchor(ArticleId(article.text))) +
           "\"/>\n";
  }
  if (!box.poster.empty()) out += "<author><name>" + FeedText(box.poster) + "</name></author>\n";
  if (!date.empty()) out += "<published>" + date + "</published>\n";
  out += "<updated>" + when + "</updated>\n<content type=\"text\">";
  for (std::size_t line = 0; line < box.body.size(); ++line) {
    if (line != 0) out += '\n';
    out += FeedText(box.body[line]);
  }
  out += "</content>\n</entry>\n";
}

}  // namespace

std::string KeyFromTitle(const std::string& title) {
  char key[40];
  std::snprintf(key, sizeof key, "%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a64("board " + title)),
                static_cast<unsigned long long>(Fnv1a64("title " + title)));
  return key;
}

std::string UuidUrn(const std::string& key, const std::string& name) {
  // The newline keeps key "ab" with name "c" apart from "a" with "bc". Two different start values
  // make two different 64-bit halves from the same text.
  const std::uint64_t high = Fnv1a64(key + "\n" + name, Fnv1a64("high"));
  const std::uint64_t low = Fnv1a64(key + "\n" + name, Fnv1a64("low"));
  // Version 8 (made by the program's own rule), variant 10.
  const unsigned long long version = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000008000ull;
  // Clears the top two bits, then sets the first: a leading hex digit F becomes 3, then B.
  const unsigned long long variant = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char text[48];
  std::snprintf(text, sizeof text, "urn:uuid:%08llx-%04llx-%04llx-%04llx-%012llx", version >> 32,
                (version >> 16) & 0xFFFF, version & 0xFFFF, variant >> 48,
                variant & 0xFFFFFFFFFFFFull);
  return text;
}

namespace {

// The feed's own part, before its entries.
std::string FeedHead(const FeedOptions& options) {
  const std::string title = MarkupEscaped(options.title);
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  // An entry's name is 16 hex digits, so "feed" can't coincide with one.
  out += "<id>" + UuidUrn(options.key, "feed") + "</id>\n";
  out += "<title type=\"text\">" + title + "</title>\n";
  out += "<updated>" + options.updated + "</updated>\n";
  // Stands as author for entries without a poster, which carry no author of their own.
  out += "<author><name>" + title + "</name></author>\n";
  if (!options.baseUrl.empty()) {
    out += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" +
           MarkupEscaped(options.baseUrl + options.feedName) + "\"/>\n";
    out += "<link rel=\"alternate\" type=\"text/html\" href=\"" + MarkupEscaped(options.baseUrl) +
           "\"/>\n";
  }
  out += "<generator>Corvanto</generator>\n";
  return out;
}

}  // namespace

void WriteBoardFeed(const std::string& bulletin, const FeedOptions& options, ByteSink& sink) {
  std::string out = FeedHead(options);
  if (bulletin.empty()) {
    sink.Put(out + "</feed>\n");
    return;
  }
  ArticleReader reader(bulletin, ArticleReader::Keep::Text);
  BulletinArticle article;
  // The count is tested before Next, so no further article is read once the limit is reached.
  for (int written = 0; written < options.entries && reader.Next(article);) {
    if (!article.recognised) continue;  // a block that is not one box has no subject to tell
    AppendEntry(out, options, article);
    ++written;
    // Tested after a whole entry, so the pending text stays below 64 KiB plus one entry.
    if (out.size() >= 64 * 1024) {
      sink.Put(out);
      out.clear();
    }
  }
  out += "</feed>\n";
  sink.Put(out);
}

void WriteFeedOf(const std::vector<BulletinArticle>& articles, const FeedOptions& options,
                 ByteSink& sink) {
  std::string out = FeedHead(options);
  int written = 0;
  for (const BulletinArticle& article : articles) {
    if (written == options.entries) break;
    // Skipped articles don't count towards the limit.
    if (!article.recognised) continue;
    AppendEntry(out, options, article);
    ++written;
  }
  sink.Put(out + "</feed>\n");
}

}  // namespace corvanto
