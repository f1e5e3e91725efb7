/*
 * Computes the padding and assembles the text for box rows; callers measure a text, ask for its
 * fill, then join the pieces.
 */
#include "bulletin/BulletinBox.h"

#include <algorithm>

namespace corvanto {

int SubjectFill(std::size_t subjectLength) {
  // Both sides become signed before subtracting, so a 60-byte subject gives 52 - 60 = -8, not a
  // huge unsigned number.
  return static_cast<int>(kSubjectLimit) - static_cast<int>(subjectLength);
}

int RowFill(std::size_t textLength) {
  return static_cast<int>(kRowTextLimit) - static_cast<int>(textLength);
}

Text PosterText(const Text& posterName, const Text& postedDate) {
  return Text(std::string(kPostedBy)) + posterName + Text(std::string(kPostedOn)) +
         (postedDate.empty() ? DateText() : postedDate);
}

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string bytes;
  bytes.reserve(size);
  for (const std::string_view piece : pieces) bytes += piece;
  return bytes;
}

}  // namespace corvanto
