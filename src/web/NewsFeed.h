#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "web/WebPage.h"

namespace corvanto {

/// How many of the newest articles a board's feed holds unless told.
inline constexpr int kDefaultFeedEntries = 20;

/// What a board's feed says besides its articles.
struct FeedOptions {
  std::string title;    // the board's name, UTF-8
  std::string baseUrl;  // where the page and the feed are served, ending with "/"; "" for none
  std::string feedName = "feed.atom";  // the feed's name there
  std::string key;                     // the board's key, which every id of the feed is made from
  std::string updated;                 // the feed's time, RFC 3339 ("2026-12-26T05:00:00Z")
  int entries = kDefaultFeedEntries;
  /// The page that shows the feed's articles, each at its anchor, where
  /// every entry links to (relative to baseUrl); "" for no links.
  std::string articlePage;
};

struct BulletinArticle;

/// The board key of a board that keeps none: made from its title, so ids
/// stay while the title does.
std::string KeyFromTitle(const std::string& title);

/// A UUID URN made from `key` and `name`: the same for the same two.
std::string UuidUrn(const std::string& key, const std::string& name);

/// Writes an Atom 1.0 feed of the newest `options.entries` articles of the
/// bulletin `bulletin` (a DOS name; it must be there; "" for a board
/// without one) to `sink`, newest
/// first: for each article that is one box, its id (a UUID URN made from the
/// board's key and the article's text, the text that its @ID comes from, so
/// a rebuild keeps it), its subject, its poster as author, its date (noon
/// UTC of the posted-by row's day, so that readers in every zone show that
/// day; the feed's time where there is none) and its body as plain text.
/// CP437 goes out as UTF-8. Reads one article at a time; a read fault
/// stops the run.
void WriteBoardFeed(const std::string& bulletin, const FeedOptions& options, ByteSink& sink);

/// The same feed of `articles` (newest first, read with their text); makes
/// no file call.
void WriteFeedOf(const std::vector<BulletinArticle>& articles, const FeedOptions& options,
                 ByteSink& sink);

}  // namespace corvanto
