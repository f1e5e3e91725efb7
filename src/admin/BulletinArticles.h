#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// Where one line of a bulletin stands, as the door reads it back: a CR ends
/// it (an LF right after the CR is part of its end), a lone LF is one of its
/// bytes, 1Ah ends the file.
struct BulletinLine {
  std::size_t start = 0;  // its first byte in the file
  std::size_t end = 0;    // just past its line end
};

/// One article of a bulletin: the lines from the end of the one before to
/// its own article end (an empty or all-blank line), that line included.
struct BulletinArticle {
  std::size_t start = 0;  // byte range in the file, the article end's line end included
  std::size_t end = 0;
  std::size_t firstLine = 0;  // 1-based line numbers of its first and last line
  std::size_t lastLine = 0;
  /// Its lines as text without escape sequences, joined with LF: what must
  /// agree between the ANSI and the ASCII bulletin for the two to hold it both.
  std::string key;
  /// True when the lines are one box as the door draws it; the fields below
  /// are then filled in. Otherwise `problem` says what is not.
  bool recognised = false;
  std::string problem;
  std::string subject;
  std::string poster;             // empty when the box has no posted-by row
  std::string date;               // MM-DD-YYYY of the posted-by row
  std::vector<std::string> body;  // the body rows' texts, blanks at their ends dropped
};

/// A bulletin taken apart: header (lines 1 and 2), articles newest first,
/// and what follows the last article end (the closing prompt, unless the
/// bulletin was written without one, and any bytes after a 1Ah).
struct BulletinArticles {
  std::size_t headerEnd = 0;
  std::vector<BulletinArticle> articles;
  std::size_t closingStart = 0;
  std::vector<BulletinLine> lines;
  /// What keeps the layout from being the door's (lines after the last
  /// article end besides the closing prompt, ...), as sentences.
  std::vector<std::string> problems;
};

/// Takes the bytes of a bulletin apart by the same article ends as the
/// door's scan. The header, the articles and the closing part cover every
/// byte of the file, in order.
BulletinArticles ReadArticles(std::string_view bytes);

/// `line` without escape sequences (ESC "[" parameters and final byte, or
/// ESC and one byte), as the screen takes no column for them.
std::string WithoutEscapes(std::string_view line);

/// The bytes of `bytes` with the byte ranges of the given articles left out:
/// every other byte stays as it was.
std::string WithoutArticles(std::string_view bytes, const BulletinArticles& articles,
                            const std::vector<std::size_t>& removed);

}  // namespace corvanto
