#include "bulletin/BulletinScan.h"

#include <string>

#include "textio/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {

// Where the scan of a previous bulletin stands: open, past some of its lines.
struct CarryScan {
  TextFile file;
  float retainCountdown = 0;
  bool noEnter = false;
  ScanWidth width = ScanWidth::Widest;
  std::size_t count = 0;            // lines passed
  bool asWritten = true;            // lines 3 to count, all as written
  bool asWrittenBeforeLast = true;  // lines 3 to count - 1
  std::int64_t endOfLast = 0;       // just after the line end of line count
  std::int64_t endBeforeLast = 0;   // just after the line end of line count - 1
  bool fixed = false;
  std::size_t carryLimit = 0;
};

namespace {

// Bytes of a pass through one article that wait in memory, at most, to be
// copied without a second read; a longer run of lines is read again.
constexpr std::size_t kKeptPassLimit = 1024 * 1024;

// Opens the previous bulletin and goes past lines 1 and 2, the header,
// which are never looked into.
CarryScan StartScan(const Text& name, float retainCount, bool noEnter, ScanWidth width,
                    PreviousBulletin& previous) {
  CarryScan scan;
  scan.width = width;
  scan.file = OpenInput(name);
  previous = PreviousBulletin{name, StatusOf(name)};
  // The new article takes one place of the retain count. The countdown is
  // tested only right after an article end, so at least one earlier article
  // is carried whatever the count; once it runs out the limit is fixed and
  // nothing after that article end matters.
  scan.retainCountdown = retainCount - 1;
  scan.noEnter = noEnter;
  do {
    const LineSpan line = PassLine(scan.file);
    ++scan.count;
    scan.endBeforeLast = scan.endOfLast;
    scan.endOfLast = line.end;
  } while (scan.count < 2 && !AtEnd(scan.file));
  // 00h bytes before line 3 are dropped with it: they stand after the line
  // end of line 2, and are not copied with that one.
  previous.carryStart = scan.endOfLast;
  return scan;
}

// Goes past the next article of the scan, up to and with its end, or to
// the end of the file; false once the limit is fixed, or nothing is left.
// From line 3 on, an article ends with a line that is empty or holds only
// blanks; every line of a box holds box characters, and a tab or escape
// byte is text.
bool ScanArticle(CarryScan& scan, PreviousBulletin& previous) {
  if (scan.fixed || AtEnd(scan.file)) return false;
  const LinesPassed lines = PassToBlankLine(scan.file, scan.width);
  scan.count += static_cast<std::size_t>(lines.count);
  scan.endBeforeLast = lines.count > 1 ? lines.endBeforeLast : scan.endOfLast;
  scan.endOfLast = lines.lastEnd;
  scan.asWrittenBeforeLast = scan.asWritten && lines.asWrittenBeforeLast;
  scan.asWritten = scan.asWritten && lines.asWritten;
  if (!lines.endedAtBlank) return true;
  scan.retainCountdown -= 1;
  if (scan.retainCountdown <= 0) {
    scan.carryLimit = scan.count + 1;
    previous.carryEnd = scan.endOfLast;
    previous.carriedAsWritten = scan.asWritten;
    scan.fixed = true;
  }
  return true;
}

// Fixes the limit once the scan went through the file without fixing it:
// everything but the last line is carried. The last line is the old
// closing prompt, which the new bulletin replaces. Without a closing
// prompt of its own (noEnter) the new bulletin keeps every line, as if the
// dummy line "*" stood last.
void FinishScan(CarryScan& scan, PreviousBulletin& previous) {
  if (scan.fixed) return;
  scan.carryLimit = scan.noEnter ? scan.count + 1 : scan.count;
  previous.carryEnd = scan.noEnter ? scan.endOfLast : scan.endBeforeLast;
  previous.carriedAsWritten = scan.noEnter ? scan.asWritten : scan.asWrittenBeforeLast;
}

// The lock keeps other runs out, but not a sysop's editor: carry nothing
// from a file whose length or time of change is no longer that of the file
// that was scanned.
void CheckUnchanged(const PreviousBulletin& previous) {
  const FileStatus now = StatusOf(previous.name);
  if (now.length != previous.scanned.length || now.modified != previous.scanned.modified) {
    StopRunOnFile("Permission denied", StopPlace::ReadPrevious, previous.name.view());
  }
}

// Writes the carried lines from `fromLine` on, which start at `from`, as
// the scan read them: their bytes when all are as written, else each line
// with CR LF. `old` is open and not read past `from`.
void CopyCarriedFrom(TextFile& old, TextFile& file, const PreviousBulletin& previous,
                     std::size_t carryLimit, std::size_t fromLine, std::int64_t from) {
  if (previous.carriedAsWritten) {
    CopyBytes(old, from, previous.carryEnd - from, file);
    return;
  }
  PassBytesTo(old, from);
  std::string line;
  for (std::size_t number = fromLine; number < carryLimit; ++number) {
    ReadLongLine(old, line);
    WriteLine(file, line);
  }
}

}  // namespace

void ScanPreviousBulletin(const Text& name, float retainCount, bool noEnter,
                          PreviousBulletin& previous, std::size_t& carryLimit, ScanWidth width) {
  CarryScan scan = StartScan(name, retainCount, noEnter, width, previous);
  while (ScanArticle(scan, previous)) {
  }
  FinishScan(scan, previous);
  carryLimit = scan.carryLimit;
  CloseFile(scan.file);
}

void OpenPreviousBulletin(const Text& name, float retainCount, bool noEnter,
                          PreviousBulletin& previous, ScanWidth width) {
  auto scan = std::make_shared<CarryScan>(StartScan(name, retainCount, noEnter, width, previous));
  KeepBytesRead(scan->file, previous.carryStart, kKeptPassLimit);
  previous.scanInHand = std::move(scan);
}

void WriteCarriedLines(TextFile& file, const PreviousBulletin& previous, std::size_t carryLimit) {
  if (carryLimit <= 3) return;
  TextFile old = OpenInput(previous.name);
  CheckUnchanged(previous);
  CopyCarriedFrom(old, file, previous, carryLimit, 3, previous.carryStart);
  CloseFile(old);
}

std::size_t ScanAndCopyCarriedLines(TextFile& file, const PreviousBulletin& opened) {
  CarryScan& scan = *opened.scanInHand;
  PreviousBulletin previous{opened.name, opened.scanned, opened.carryStart};
  // Each article is copied once the scan knows it is carried, from the bytes
  // the scan read; only the last line may turn out to be the closing prompt,
  // so the copy keeps a line behind until the end of the file.
  std::size_t copiedLines = 3;  // the first line not copied yet
  std::int64_t copied = previous.carryStart;
  bool copying = true;
  const auto copyTo = [&](std::size_t lines, std::int64_t end) {
    copying = copying && CopyKeptBytes(scan.file, end, file);
    if (!copying) return;
    copiedLines = lines;
    copied = end;
  };
  while (ScanArticle(scan, previous)) {
    if (scan.fixed || AtEnd(scan.file)) break;
    copying = copying && scan.asWritten;
    copyTo(scan.count + 1, scan.endOfLast);
  }
  FinishScan(scan, previous);
  const std::size_t carryLimit = scan.carryLimit;
  if (copying && previous.carriedAsWritten && carryLimit > copiedLines) {
    copyTo(carryLimit, previous.carryEnd);
  }
  CloseFile(scan.file);
  CheckUnchanged(previous);
  if (copiedLines < carryLimit) {
    // An article too long to keep, or lines to be written anew with CR LF:
    // the rest is read again.
    TextFile old = OpenInput(previous.name);
    CopyCarriedFrom(old, file, previous, carryLimit, copiedLines, copied);
    CloseFile(old);
  }
  return carryLimit;
}

}  // namespace corvanto
