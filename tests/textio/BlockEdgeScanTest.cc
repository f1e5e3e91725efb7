#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/TempDir.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr std::size_t kBlock = 64;  // the bytes that the fast scan takes a step

// Lines of `length` bytes of four kinds (text only in the last byte, text
// only in the first, blanks alone, text alone), each one starting at every
// offset of a 64-byte block: a text line before each one puts it there. So
// every line end, the CR or the LF, and every first and last byte of text
// falls once on each block edge. The file ends where a block ends.
std::string LinesAtEveryOffset(std::size_t length) {
  const std::string kinds[] = {
      length == 0 ? "" : std::string(length - 1, ' ') + "x",
      length == 0 ? "" : "x" + std::string(length - 1, ' '),
      std::string(length, ' '),
      std::string(length, 'x'),
  };
  std::string bytes;
  const auto padTo = [&](std::size_t offset) {
    // A text line of 1 to 64 bytes, its CR LF included in the reckoning.
    const std::size_t pad = (offset + 2 * kBlock - bytes.size() % kBlock - 3) % kBlock + 1;
    bytes += std::string(pad, 'p') + "\r\n";
  };
  for (const std::string& kind : kinds) {
    for (std::size_t offset = 0; offset < kBlock; ++offset) {
      padTo(offset);
      bytes += kind + "\r\n";
    }
  }
  padTo(0);
  return bytes;
}

// PassToBlankLine against PassLine, the exact reader, over the lines of
// every length from 0 to 199 at every block offset, with both scan widths.
TEST(PassToBlankLine, FindsTheLineEndsAndBlankLinesAtEveryBlockEdge) {
  for (const bool widest : {true, false}) {
    const ScanWidth width = widest ? ScanWidth::Widest : ScanWidth::SixteenBytes;
    for (std::size_t length = 0; length < 200; ++length) {
      SCOPED_TRACE(std::string(widest ? "widest scan, " : "16 bytes a step, ") + "lines of " +
                   std::to_string(length) + " bytes");
      TempDir dir;
      dir.Write("LINES.TXT", LinesAtEveryOffset(length));
      TextFile byRuns = OpenInput("LINES.TXT");
      TextFile oneByOne = OpenInput("LINES.TXT");
      std::int64_t runs = 0;
      while (!AtEnd(byRuns)) {
        ++runs;
        SCOPED_TRACE("run " + std::to_string(runs));
        const LinesPassed run = PassToBlankLine(byRuns, width);
        ASSERT_GE(run.count, 1);
        std::int64_t endBeforeLast = -1, lastEnd = -1;
        bool blank = false;
        for (std::int64_t line = 0; line < run.count; ++line) {
          ASSERT_FALSE(AtEnd(oneByOne));
          const LineSpan span = PassLine(oneByOne);
          ASSERT_TRUE(span.asWritten);
          endBeforeLast = lastEnd;
          lastEnd = span.end;
          blank = span.blank;
          if (line + 1 < run.count) {
            ASSERT_FALSE(blank) << "a blank line inside the run";
          }
        }
        ASSERT_EQ(lastEnd, run.lastEnd);
        if (run.count > 1) {
          ASSERT_EQ(endBeforeLast, run.endBeforeLast);
        }
        ASSERT_EQ(blank, run.endedAtBlank);
        ASSERT_TRUE(run.asWritten);
        ASSERT_TRUE(run.asWrittenBeforeLast);
      }
      EXPECT_TRUE(AtEnd(oneByOne));
      CloseFile(byRuns);
      CloseFile(oneByOne);
    }
  }
}

}  // namespace
}  // namespace corvanto
