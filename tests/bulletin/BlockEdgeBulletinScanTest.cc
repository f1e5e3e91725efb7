#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bulletin/BulletinScan.h"
#include "support/TempDir.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr std::size_t kBlock = 64;  // the bytes that the fast scan takes a step

// A bulletin whose articles hold lines of `length` bytes of four kinds
// (text only in the last byte, text only in the first, blanks alone, which
// is an article end of its own, text alone), each one starting at every
// offset of a 64-byte block, so every line end and every first and last
// byte of text falls once on each block edge.
std::string BulletinAtEveryOffset(std::size_t length) {
  const std::string kinds[] = {
      length == 0 ? "" : std::string(length - 1, ' ') + "x",
      length == 0 ? "" : "x" + std::string(length - 1, ' '),
      std::string(length, ' '),
      std::string(length, 'x'),
  };
  std::string bytes = "header\r\n\r\n";
  for (const std::string& kind : kinds) {
    for (std::size_t offset = 0; offset < kBlock; ++offset) {
      // A text line of 1 to 64 bytes puts the next one at `offset`.
      const std::size_t pad = (offset + 2 * kBlock - bytes.size() % kBlock - 3) % kBlock + 1;
      bytes += std::string(pad, 'p') + "\r\n" + kind + "\r\n\r\n";
    }
  }
  return bytes + "prompt\r\n";
}

// What the scan must find, from the lines read one at a time by the exact
// reader: the carry-over limit and the bytes of lines 3 to limit - 1.
struct Expected {
  std::size_t limit = 0;
  std::int64_t carryStart = 0;
  std::int64_t carryEnd = 0;
};

Expected ReadOneByOne(const std::string& name, int retainCount) {
  TextFile file = OpenInput(name);
  Expected expected;
  int countdown = retainCount - 1;
  std::size_t count = 0;
  std::int64_t endOfLast = 0, endBeforeLast = 0;
  while (!AtEnd(file)) {
    const LineSpan line = PassLine(file);
    ++count;
    endBeforeLast = endOfLast;
    endOfLast = line.end;
    if (count == 2) expected.carryStart = line.end;
    if (count < 3 || !line.blank || --countdown > 0) continue;
    expected.limit = count + 1;
    expected.carryEnd = line.end;
    CloseFile(file);
    return expected;
  }
  expected.limit = count;  // the closing prompt is not carried
  expected.carryEnd = endBeforeLast;
  CloseFile(file);
  return expected;
}

TEST(ScanPreviousBulletin, CarriesTheSameLinesAsTheExactReaderAtEveryBlockEdge) {
  for (const bool widest : {true, false}) {
    const ScanWidth width = widest ? ScanWidth::Widest : ScanWidth::SixteenBytes;
    for (std::size_t length = 0; length < 200; ++length) {
      TempDir dir;
      const std::string bytes = BulletinAtEveryOffset(length);
      dir.Write("NEWS.ANS", bytes);
      for (const int retainCount : {2, 100, 1000}) {
        SCOPED_TRACE(std::string(widest ? "widest scan, " : "16 bytes a step, ") + "lines of " +
                     std::to_string(length) + " bytes, retain count " +
                     std::to_string(retainCount));
        const Expected expected = ReadOneByOne("NEWS.ANS", retainCount);
        PreviousBulletin previous;
        std::size_t limit = 0;
        ScanPreviousBulletin("NEWS.ANS", static_cast<float>(retainCount), false, previous, limit,
                             width);
        ASSERT_EQ(expected.limit, limit);
        ASSERT_EQ(expected.carryStart, previous.carryStart);
        ASSERT_EQ(expected.carryEnd, previous.carryEnd);
        ASSERT_TRUE(previous.carriedAsWritten);
        TextFile carried = OpenOutput("CARRIED.TXT");
        WriteCarriedLines(carried, previous, limit);
        CloseFile(carried);
        ASSERT_EQ(bytes.substr(static_cast<std::size_t>(expected.carryStart),
                               static_cast<std::size_t>(expected.carryEnd - expected.carryStart)),
                  dir.Read("CARRIED.TXT"));
        // The door's one read carries the same bytes.
        PreviousBulletin opened;
        OpenPreviousBulletin("NEWS.ANS", static_cast<float>(retainCount), false, opened, width);
        TextFile copied = OpenOutput("COPIED.TXT");
        ASSERT_EQ(limit, ScanAndCopyCarriedLines(copied, opened));
        CloseFile(copied);
        ASSERT_EQ(dir.Read("CARRIED.TXT"), dir.Read("COPIED.TXT"));
      }
    }
  }
}

}  // namespace
}  // namespace corvanto
