#include "bulletin/BulletinScan.h"

#include <string>

#include "textio/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {

void ScanPreviousBulletin(const Text& name, float retainCount, bool noEnter,
                          PreviousBulletin& previous, std::size_t& carryLimit, ScanWidth width) {
  TextFile file = OpenInput(name);
  previous = PreviousBulletin{name, StatusOf(name)};

  // The new article takes one place of the retain count. The countdown is
  // tested only right after an article end, so at least one earlier article
  // is carried whatever the count; once it runs out the limit is fixed and
  // nothing after that article end matters.
  float retainCountdown = retainCount - 1;
  std::size_t count = 0;
  bool asWritten = true;            // lines 3 to count, all as written
  bool asWrittenBeforeLast = true;  // lines 3 to count - 1
  std::int64_t endOfLast = 0;       // just after the line end of line count
  std::int64_t endBeforeLast = 0;   // just after the line end of line count - 1
  bool fixed = false;
  // Lines 1 and 2, the header, are never looked into.
  do {
    const LineSpan line = PassLine(file);
    ++count;
    endBeforeLast = endOfLast;
    endOfLast = line.end;
  } while (count < 2 && !AtEnd(file));
  // 00h bytes before line 3 are dropped with it: they stand after the line
  // end of line 2, and are not copied with that one.
  previous.carryStart = endOfLast;
  // From line 3 on, an article ends with a line that is empty or holds only
  // blanks; every line of a box holds box characters, and a tab or escape
  // byte is text.
  while (!fixed && !AtEnd(file)) {
    const LinesPassed lines = PassToBlankLine(file, width);
    count += static_cast<std::size_t>(lines.count);
    endBeforeLast = lines.count > 1 ? lines.endBeforeLast : endOfLast;
    endOfLast = lines.lastEnd;
    asWrittenBeforeLast = asWritten && lines.asWrittenBeforeLast;
    asWritten = asWritten && lines.asWritten;
    if (!lines.endedAtBlank) continue;
    retainCountdown -= 1;
    if (retainCountdown <= 0) {
      carryLimit = count + 1;
      previous.carryEnd = endOfLast;
      previous.carriedAsWritten = asWritten;
      fixed = true;
    }
  }

  if (!fixed) {
    // Everything but the last line is carried: the last line is the old
    // closing prompt, which the new bulletin replaces. Without a closing
    // prompt of its own (noEnter) the new bulletin keeps every line, as if
    // the dummy line "*" stood last.
    carryLimit = noEnter ? count + 1 : count;
    previous.carryEnd = noEnter ? endOfLast : endBeforeLast;
    previous.carriedAsWritten = noEnter ? asWritten : asWrittenBeforeLast;
  }
  CloseFile(file);
}

void WriteCarriedLines(TextFile& file, const PreviousBulletin& previous, std::size_t carryLimit) {
  if (carryLimit <= 3) return;
  TextFile old = OpenInput(previous.name);
  // The lock keeps other runs out, but not a sysop's editor: carry nothing
  // from a file whose length or time of change is no longer that of the
  // file that was scanned.
  const FileStatus now = StatusOf(previous.name);
  if (now.length != previous.scanned.length || now.modified != previous.scanned.modified) {
    StopRunOnFile("Permission denied", StopPlace::ReadPrevious, previous.name.view());
  }
  if (previous.carriedAsWritten) {
    CopyBytes(old, previous.carryStart, previous.carryEnd - previous.carryStart, file);
  } else {
    for (std::size_t number = 1; number < 3; ++number) (void)PassLine(old);
    std::string line;
    for (std::size_t number = 3; number < carryLimit; ++number) {
      ReadLongLine(old, line);
      WriteLine(file, line);
    }
  }
  CloseFile(old);
}

}  // namespace corvanto
