#include "bulletin/BulletinScan.h"

#include <string_view>

namespace corvanto {
namespace {

// An article ends with a line that is empty or holds only blanks; every line
// of a box holds box characters, and a tab or escape byte counts as text.
bool IsArticleEnd(std::string_view line) { return line.find_first_not_of(' ') == line.npos; }

}  // namespace

void ScanPreviousBulletin(const Text& name, float retainCount, bool noEnter, TextLines& lines,
                          std::size_t& carryLimit) {
  TextFile file = OpenInput(name);
  lines = TextLines();
  lines.Reserve(static_cast<std::size_t>(FileLength(file)) + 1);  // and the dummy line
  do {
    AppendLine(file, lines);
  } while (!AtEnd(file));
  CloseFile(file);

  // Everything but the last line is carried unless enough article ends come
  // first: the last line is the old closing prompt, which the new bulletin
  // replaces. Without a closing prompt of its own (noEnter) the new bulletin
  // keeps every line, so the dummy line "*" stands in as the last one.
  std::size_t count = lines.Count();
  carryLimit = count;
  if (noEnter) {
    lines.Add("*");
    carryLimit = ++count;
  }

  // The new article takes one place of the retain count. The countdown is
  // tested only right after an article end, so at least one earlier article
  // is carried whatever the count.
  float retainCountdown = retainCount - 1;
  for (std::size_t number = 3; number <= count; ++number) {
    if (!IsArticleEnd(lines.Line(number))) continue;
    retainCountdown -= 1;
    if (retainCountdown <= 0) {
      carryLimit = number + 1;
      break;
    }
  }
}

}  // namespace corvanto
