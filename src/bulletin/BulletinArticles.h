#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/ArticleBox.h"
#include "textio/TextFile.h"

namespace corvanto {

/// An article's text without escape sequences (its lines without blanks at
/// their ends, each followed by an LF), which must agree between the ANSI
/// and the ASCII bulletin for the two to hold it both, taken down to two
/// fingerprints: `hash`, from which the article's id comes, and `check`, a
/// polynomial fingerprint with a base drawn at random for each run, so that
/// no text can be made to pass for another.
struct ArticleText {
  std::uint64_t hash = 0;
  std::uint64_t check = 0;
  friend bool operator==(const ArticleText&, const ArticleText&) = default;
};

/// What the tool keeps of each article of a bulletin it maps: a few bytes,
/// whatever the article's length.
struct ArticleMark {
  std::int64_t end = 0;     // just past its article end; it begins where the one before ends
  ArticleText text;         // its hash only when mapped with Ids
  bool recognised = false;  // its lines are one box as the door draws it (not with Ends)
};

/// A bulletin taken apart by the same article ends as the door's scan: the
/// header (lines 1 and 2), the articles newest first and what follows the
/// last article end (the closing prompt, unless the bulletin was written
/// without one, and any bytes after a 1Ah). They cover every byte of the
/// file, in order.
struct BulletinMap {
  std::int64_t headerEnd = 0;
  std::vector<ArticleMark> articles;
  std::int64_t closingStart = 0;
  /// What keeps the layout from being the door's beyond its articles (lines
  /// after the last article end besides the closing prompt), as sentences.
  std::vector<std::string> problems;

  std::int64_t StartOf(std::size_t index) const {
    return index == 0 ? headerEnd : articles[index - 1].end;
  }
};

/// One article as read whole.
struct BulletinArticle {
  std::int64_t start = 0;  // byte range in the file, its article end's line end included
  std::int64_t end = 0;
  std::size_t firstLine = 0;  // 1-based line numbers of its first and last line
  std::size_t lastLine = 0;
  ArticleText text;
  /// True when the lines are one box as the door draws it; `box` is then
  /// filled in. Otherwise `problem` says what they are not (and `box` has
  /// the subject when the box's top could be read).
  bool recognised = false;
  std::string problem;
  BoxFields box;
  /// Its lines without escape sequences, when kept.
  std::vector<std::string> lines;
};

struct ArticleLines;
class TextPrint;

/// Reads a bulletin one article at a time through the door's line reader:
/// a CR ends a line (an LF right after it is part of its end), a lone LF is
/// one of its bytes, 00h is dropped, 1Ah ends the file; from line 3 on, an
/// empty or all-blank line ends an article. A run without a closing prompt
/// ends the file with the last article end, and the next run with one
/// carries every line but the last: the oldest article then stands before
/// the closing prompt without its end, and is still one article when its
/// lines are one box. Reads the file once, and holds an article at a time,
/// whatever the file's size (one of more than 4 MiB is read again instead).
class ArticleReader {
 public:
  /// What is kept of each article read.
  enum class Keep {
    Ends,    // its range and its text's check: enough to pair and remove it
    Marks,   // and whether it is one box
    Ids,     // and its text's hash, its id
    Fields,  // and what its box says, its body rows counted
    Text,    // and its body rows and lines too
  };

  /// Opens the bulletin `name`, which must be there.
  ArticleReader(const std::string& name, Keep keep);
  /// Reads the bytes of a bulletin already read whole (or its header and a
  /// run of whole articles after it); `name` is what a stop names. Makes no
  /// file call.
  ArticleReader(const std::string& bytes, const std::string& name, Keep keep);
  ~ArticleReader();
  ArticleReader(ArticleReader&&) noexcept;

  /// Reads the next article; false when none is left (the closing part is
  /// then known).
  bool Next(BulletinArticle& article);
  /// The same, keeping what `keep` says for this one.
  bool Next(BulletinArticle& article, Keep keep);
  /// Goes past the next article without reading its text; false when none
  /// is left.
  bool Skip();

  std::int64_t headerEnd() const { return headerEnd_; }
  /// Known once Next or Skip gave false.
  std::int64_t closingStart() const { return closingStart_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void ReadHeader();
  TextFile& LinesUpTo(std::int64_t end);
  void ReadLines(TextFile& from, std::int64_t count, ArticleLines& lines);
  bool ReadOldest(const LinesPassed& passed, std::size_t firstLine, BulletinArticle& article,
                  TextFile& from);
  void Place(BulletinArticle& article, std::size_t firstLine, std::int64_t end);
  bool Finish();

  Keep keep_;
  std::string name_;
  TextFile ends_;   // goes past the lines, as the door's scan does, for where they end,
                    // keeping the bytes of the article in hand
  TextFile lines_;  // those bytes, read for the article's text
  TextFile again_;  // the bulletin opened again for an article too long to keep
  std::string bytes_;
  std::string line_;         // the line in hand as read
  std::vector<char> plain_;  // and without escape sequences
  std::size_t linesRead_ = 0;
  std::int64_t headerEnd_ = 0;
  std::int64_t at_ = 0;  // where the next article begins
  bool done_ = false;
  std::int64_t closingStart_ = 0;
  std::vector<std::string> problems_;
  std::unique_ptr<TextPrint> print_;  // the fingerprints of the article in hand
};

/// Maps the bulletin `name`, which must be there, keeping Ends, Marks or Ids.
BulletinMap MapBulletin(const std::string& name,
                        ArticleReader::Keep keep = ArticleReader::Keep::Marks);

/// The id of an article's text: eight hex digits, the same in both bulletins.
std::string ArticleId(const ArticleText& text);

/// Copies the bytes of the bulletin `from`, whose map is `map` and whose
/// length is `length`, into `to` with the byte ranges of the articles
/// `removed` (indexes, in ascending order) left out: every other byte stays
/// as it was.
void CopyWithoutArticles(TextFile& from, const BulletinMap& map, std::int64_t length,
                         const std::vector<std::size_t>& removed, TextFile& to);

}  // namespace corvanto
