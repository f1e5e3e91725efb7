#include "bulletin/BulletinBox.h"

#include <algorithm>

namespace corvanto {

int SubjectFill(std::size_t subjectLength) { return 52 - static_cast<int>(subjectLength); }

int RowFill(std::size_t textLength) { return 66 - static_cast<int>(textLength); }

Text PosterText(const Text& posterName) {
  return Text("Posted by ") + posterName + Text(" on ") + DateText();
}

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string bytes;
  bytes.reserve(size);
  for (const std::string_view piece : pieces) bytes += piece;
  return bytes;
}

void WriteCarriedLines(TextFile& file, const TextLines& lines, std::size_t carryLimit) {
  // The scan never sets a limit past the line after its last one; the bound
  // keeps a stray limit from reading past the lines all the same.
  const std::size_t last = std::min(carryLimit, lines.Count() + 1);
  for (std::size_t number = 3; number < last; ++number) WriteLine(file, lines.Line(number));
}

}  // namespace corvanto
