#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "bulletin/BulletinArticles.h"

namespace corvanto {

/// One article of the board: where it stands in the ANSI and in the ASCII
/// bulletin (nothing where that bulletin does not hold it).
struct IndexEntry {
  std::optional<std::size_t> ansi;
  std::optional<std::size_t> ascii;
};

/// The articles of both bulletins in one list, newest first: an article that
/// both hold (the same text once escape sequences are left out, as its
/// fingerprints tell) is one
/// entry, in the order both agree on; the rest stand where their own
/// bulletin has them. Each article of either bulletin is in exactly one entry.
std::vector<IndexEntry> IndexArticles(const BulletinMap& ansi, const BulletinMap& ascii);

}  // namespace corvanto
