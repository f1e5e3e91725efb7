#include "admin/ArticleIndex.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace corvanto {
namespace {

// A longest common run of articles is found exactly while the part in
// which the two bulletins differ stays this small; past it (two large
// bulletins that differ throughout) each article takes the next match.
constexpr std::size_t kMostCellsCompared = 1 << 22;

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
using Marks = std::vector<ArticleMark>;

struct TextHash {
  std::size_t operator()(const ArticleText& text) const {
    return static_cast<std::size_t>(text.hash ^ text.check);
  }
};

// The matched pairs of the middle parts [ansiFrom, ansiTo) and [asciiFrom, asciiTo).
Pairs MatchMiddle(const Marks& ansi, std::size_t ansiFrom, std::size_t ansiTo, const Marks& ascii,
                  std::size_t asciiFrom, std::size_t asciiTo) {
  const std::size_t rows = ansiTo - ansiFrom;
  const std::size_t columns = asciiTo - asciiFrom;
  Pairs pairs;
  if (rows == 0 || columns == 0) return pairs;
  if ((rows + 1) * (columns + 1) <= kMostCellsCompared) {
    // Lengths of the longest common runs of the suffixes.
    std::vector<std::uint32_t> length((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t row, std::size_t column) -> std::uint32_t& {
      return length[row * (columns + 1) + column];
    };
    for (std::size_t row = rows; row-- > 0;) {
      for (std::size_t column = columns; column-- > 0;) {
        at(row, column) = ansi[ansiFrom + row].text == ascii[asciiFrom + column].text
                              ? at(row + 1, column + 1) + 1
                              : std::max(at(row + 1, column), at(row, column + 1));
      }
    }
    for (std::size_t row = 0, column = 0; row < rows && column < columns;) {
      if (ansi[ansiFrom + row].text == ascii[asciiFrom + column].text) {
        pairs.emplace_back(ansiFrom + row++, asciiFrom + column++);
      } else if (at(row + 1, column) >= at(row, column + 1)) {
        ++row;
      } else {
        ++column;
      }
    }
    return pairs;
  }
  std::unordered_map<ArticleText, std::vector<std::size_t>, TextHash> places;
  for (std::size_t column = asciiTo; column-- > asciiFrom;) {
    places[ascii[column].text].push_back(column);  // the earliest place last
  }
  std::size_t next = asciiFrom;
  for (std::size_t row = ansiFrom; row < ansiTo; ++row) {
    const auto found = places.find(ansi[row].text);
    if (found == places.end()) continue;
    std::vector<std::size_t>& candidates = found->second;
    while (!candidates.empty() && candidates.back() < next) candidates.pop_back();
    if (candidates.empty()) continue;
    pairs.emplace_back(row, candidates.back());
    next = candidates.back() + 1;
    candidates.pop_back();
  }
  return pairs;
}

}  // namespace

std::vector<IndexEntry> IndexArticles(const BulletinMap& ansi, const BulletinMap& ascii) {
  const Marks& left = ansi.articles;
  const Marks& right = ascii.articles;
  // Bulletins mostly agree: the common beginning and end are matched first.
  std::size_t head = 0;
  while (head < left.size() && head < right.size() && left[head].text == right[head].text) ++head;
  std::size_t tail = 0;
  while (tail < left.size() - head && tail < right.size() - head &&
         left[left.size() - 1 - tail].text == right[right.size() - 1 - tail].text) {
    ++tail;
  }
  Pairs pairs;
  for (std::size_t index = 0; index < head; ++index) pairs.emplace_back(index, index);
  const Pairs middle =
      MatchMiddle(left, head, left.size() - tail, right, head, right.size() - tail);
  pairs.insert(pairs.end(), middle.begin(), middle.end());
  for (std::size_t index = tail; index-- > 0;) {
    pairs.emplace_back(left.size() - 1 - index, right.size() - 1 - index);
  }
  pairs.emplace_back(left.size(), right.size());  // the end, matching nothing

  std::vector<IndexEntry> entries;
  std::size_t nextLeft = 0, nextRight = 0;
  for (const auto& [leftAt, rightAt] : pairs) {
    for (; nextLeft < leftAt; ++nextLeft) entries.push_back({nextLeft, std::nullopt});
    for (; nextRight < rightAt; ++nextRight) entries.push_back({std::nullopt, nextRight});
    if (leftAt < left.size()) entries.push_back({nextLeft++, nextRight++});
  }
  return entries;
}

}  // namespace corvanto
