#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "platform/Files.h"
#include "web/WebFiles.h"

namespace corvanto {

// The pages of a board's web files and what they hold (web/WebRefresh.h),
// written by the refresh, which holds the web lock meanwhile.

/// The articles that the newest page shows at least, and the most that an
/// older page holds: the newest page holds from kNewestShown to
/// kNewestShown + kPageArticles - 1 of them, and when it would hold more,
/// its oldest kPageArticles go to a new older page.
inline constexpr int kNewestShown = 20;
inline constexpr int kPageArticles = 20;

/// What one refresh works from: the bulletin shown (ANSI, else ASCII; ""
/// for a board without one), its length, and the stamp of both bulletins
/// taken before it was read.
struct RefreshInput {
  WebSetting setting;
  std::string bulletin;
  std::string shown;  // which one it is, "ANSI" or "ASCII": the same from every program
  std::int64_t length = 0;
  std::string stamp;
  bool whole = false;  // every page is written again
  /// True while both bulletins still stand as `stamp` says.
  std::function<bool()> unchanged;
};

/// What a refresh that read the bulletin without a fault did.
struct RefreshDone {
  std::string problem;  // "" when every file was written
  bool readFault = false;
  bool again = false;  // a bulletin was replaced while it was read: nothing was written
};

/// Writes the pages, the feed and the state for `input`: only what changed
/// since the state, when the bulletin follows on from it by new articles on
/// top and old ones gone from the bottom; else all of them. Every read of
/// the bulletin is closed before anything is written.
RefreshDone WritePages(FileServices& files, const RefreshInput& input);

/// The stamp that the state of the web files in `directory` records, ""
/// where there is none.
std::string StateStamp(FileServices& files, const std::string& directory);

/// The names of the older pages that the state in `directory` lists.
std::vector<std::string> StatePageNames(FileServices& files, const std::string& directory);

/// Reads bytes [offset, offset + size) of `name` (fewer at its end) into
/// `bytes`, closing it after.
FileFault ReadRange(FileServices& files, const std::string& name, std::int64_t offset,
                    std::int64_t size, std::string& bytes);

}  // namespace corvanto
