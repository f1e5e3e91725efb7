#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/CallerScreen.h"

namespace corvanto {

/// Where a web file's bytes go, a large block at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Put(std::string_view bytes) = 0;
};

/// A link from one of a board's pages to another.
struct PageLink {
  std::string href;  // relative to the page
  std::string text;  // UTF-8
};

/// What a board's page says besides its articles.
struct PageOptions {
  std::string title;     // the board's name, UTF-8: the page's title and heading
  std::string feedLink;  // the feed's address from the page, for feed readers; "" for none
  std::string note;      // a line under the heading ("Older articles"), UTF-8; "" for none
  /// The bulletins the page was made from, as WebStampText words them, kept
  /// in the page's head so that a check can tell a page that is behind; ""
  /// for none.
  std::string made;
  std::vector<PageLink> links;  // below the articles
};

/// One article of a page: its id (as ArticleId gives it: each article is
/// anchored as "a-" + id) and its bytes as the bulletin holds them.
struct PageArticle {
  std::string id;
  std::string_view bytes;
};

/// The anchor of the article whose id is `id` on its page ("a-1a2b3c4d").
std::string ArticleAnchor(std::string_view id);

/// Text (UTF-8) with &, <, >, " and ' written as references, for HTML and
/// XML text and attribute values alike.
std::string MarkupEscaped(std::string_view text);

/// Writes the page of the bulletin `bulletin` (a DOS name; it must be
/// there; "" for a board without one) to `sink`, whole: the title as a heading, then the articles
/// as a caller's 80-column terminal shows them, a monospace grid in the 16 colours of the PC
/// screen, bold shown bright, CP437 as Unicode. The bulletin's header (its banner and the
/// Stop/Pause prompt) and its closing prompt are left out, and so are the host's waits, which a
/// browser cannot answer. Reads the bulletin a block at a time and holds a page of rows, whatever
/// its length. A read fault stops the run.
void WriteBoardPage(const std::string& bulletin, const PageOptions& options, ByteSink& sink);

/// Writes a page of `articles`, in order, as WriteBoardPage draws a
/// bulletin's, each anchored; makes no file call.
void WriteArticlesPage(const std::vector<PageArticle>& articles, const PageOptions& options,
                       ByteSink& sink);

}  // namespace corvanto
