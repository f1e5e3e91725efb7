#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "platform/Files.h"

namespace corvanto {

// The board's web files, kept in the directory of its web setting:
//   index.html      the newest articles (at least the feed's), and links to
//                   the pages of the older ones
//   older-N.html    a page of older articles each, N one higher for each
//                   newer page (a board's first is 1000000, and a whole
//                   refresh keeps the numbers); a page is written when
//                   articles leave the newest page for it, and again only
//                   when the articles it holds change (the oldest go from
//                   the board, or the page below it goes)
//   feed.atom       the Atom feed of the newest articles
//   index.state     what the pages hold (the fingerprint and length of each
//                   article of the newest page, the count and bytes of each
//                   older page) and the bulletins they were made from, so
//                   that a post writes only what it changes
// Every page records, in its head, the bulletins it was made from as
// WebStampText words them.

inline constexpr std::string_view kOlderPagePrefix = "older-";
inline constexpr std::string_view kPagesStateName = "index.state";

/// How much a refresh looks at.
enum class RefreshScope {
  /// After posts: the newest articles and the oldest are all that posts
  /// change, so only they are read (everything, where the pages do not
  /// follow on from what the state says). A refresh that another run holds
  /// is left to it: that run goes on until the pages show the bulletins.
  Posts,
  /// After any other change (the sysop's tool): the whole bulletin is read
  /// again and every page written; waits for a refresh under way.
  Whole,
};

/// Brings the web files of the board `names` up to its bulletins, through
/// `files`, when its web setting is on; nothing while it is off. Holds the
/// web lock (stem + ".WLK"), never the bulletins' lock: it reads one
/// consistent pair of bulletins (read again when another node replaced
/// one meanwhile), each read and closed before anything is written. Never
/// stops the run and never changes a bulletin: a failure keeps the old
/// files whole, is logged and is given as a sentence; "" when done or off.
std::string RefreshWebFiles(FileServices& files, const BulletinNames& names,
                            RefreshScope scope = RefreshScope::Posts);

/// The bulletins as the pages record them: "ANSI " + LENGTH-MODIFIED + " ASCII " + ...
/// (upper-case hex, as the commit markers name them; "N" for a missing one).
std::string WebStampText(FileServices& files, const BulletinNames& names, FileFault& fault);

/// What keeps the board's user (the user this run works as) from writing
/// the web files into `directory`: a sentence naming the directory and the
/// user, or "" when nothing does. Tries a file there, removed at once.
std::string WebDirectoryWriteProblem(FileServices& files, const std::string& directory);

/// What a check finds wrong with the web files of `names` while the web
/// setting is on: a page that is behind the bulletins, missing, or a
/// directory that cannot be written; empty when none or off.
std::vector<std::string> WebFindings(FileServices& files, const BulletinNames& names);

}  // namespace corvanto
