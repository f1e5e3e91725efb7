// The line reader over any bytes: the lines read match a byte-by-byte model
// of the reading rules, with the file served in reads of any size, and the
// file is let go whatever happens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "support/MemoryFileServices.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

// The first byte picks the line ends, whether a line may be longer than a
// text, the size of each read, and how often the rest is repeated (to reach
// lines past the limit of a text without huge inputs).
constexpr std::size_t kReadLimits[] = {0, 1, 2, 3, 7, 512, 4096, 65535};
constexpr std::size_t kRepeats[] = {1, 1, 1, 1, 1, 1, 2, 70};

void CheckLineBytes(const std::string& line, bool lineFeedEnds) {
  FUZZ_CHECK(line.find('\0') == std::string::npos, "a line holds 00h", line);
  FUZZ_CHECK(line.find('\x1A') == std::string::npos, "a line holds 1Ah", line);
  if (lineFeedEnds) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end", line);
  }
  for (std::size_t at = line.find('\r'); at != std::string::npos; at = line.find('\r', at + 1)) {
    FUZZ_CHECK(at > 0 && line[at - 1] == '\n', "a line holds a CR that follows no LF", line);
  }
}

void ReadAll(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const unsigned char choice = data[0];
  const bool lineFeedEnds = (choice & 0x01) != 0;
  const bool anyLength = (choice & 0x02) != 0;  // lines read whatever their length
  const std::size_t readLimit = kReadLimits[(choice >> 2) & 0x07];
  const std::size_t repeats = kRepeats[(choice >> 5) & 0x07];
  std::string bytes;
  for (std::size_t round = 0; round < repeats; ++round) {
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  }

  MemoryFileServices files;
  files.SetReadLimit(readLimit);
  FUZZ_CHECK(files.Put("LINES.TXT", bytes), "the file could not be put", "");

  std::vector<std::string> lines;
  std::int64_t length = -1;
  std::string stop;
  const bool stopped = Stopped(
      [&] {
        TextFile file = OpenInput("LINES.TXT", lineFeedEnds ? LineEnds::CarriageReturnOrLineFeed
                                                            : LineEnds::CarriageReturn);
        length = FileLength(file);
        do {
          if (anyLength) {
            std::string line;
            ReadLongLine(file, line);
            lines.push_back(line);
          } else {
            lines.push_back(ReadLine(file).bytes());
          }
        } while (!AtEnd(file));
        FUZZ_CHECK(AtEnd(file), "the end test changed its mind", "");
        CloseFile(file);
      },
      stop);

  const ModelLines model =
      ReadModelLines(bytes, lineFeedEnds, 0, anyLength ? std::string::npos : 32767);
  FUZZ_CHECK(stopped == !model.stop.empty() && stop == model.stop,
             "the reader stopped with \"" + stop + "\", the model with \"" + model.stop + "\"",
             bytes);
  FUZZ_CHECK(lines == model.lines, "the lines differ from the model's", bytes);
  if (!stopped) {
    FUZZ_CHECK(length == static_cast<std::int64_t>(bytes.size()), "the length is wrong", bytes);
  }

  std::size_t kept = 0;
  for (const std::string& line : lines) {
    CheckLineBytes(line, lineFeedEnds);
    FUZZ_CHECK(anyLength || line.size() <= 32767, "a line is longer than a text can be", "");
    kept += line.size();
  }
  FUZZ_CHECK(kept <= bytes.size(), "more bytes kept than read", bytes);

  // Where each line stands, one at a time and in runs up to a blank line:
  // the runs (which take plain lines many bytes at a time) must tell the
  // same as the lines one by one, and a line as written stands so.
  if (!stopped) {
    const ScanWidth width = (size & 1) == 0 ? ScanWidth::Widest : ScanWidth::SixteenBytes;
    const LineEnds ends =
        lineFeedEnds ? LineEnds::CarriageReturnOrLineFeed : LineEnds::CarriageReturn;
    const bool spanStopped = Stopped(
        [&] {
          TextFile oneByOne = OpenInput("LINES.TXT", ends);
          TextFile byRuns = OpenInput("LINES.TXT", ends);
          std::size_t index = 0;
          std::int64_t end = 0;
          while (!AtEnd(byRuns)) {
            const LinesPassed run = PassToBlankLine(byRuns, width);
            FUZZ_CHECK(run.count >= 1, "a run passed no line", bytes);
            LinesPassed expected;
            for (std::int64_t line = 0; line < run.count; ++line, ++index) {
              FUZZ_CHECK(!AtEnd(oneByOne) && index < lines.size(), "a run passed too many lines",
                         bytes);
              const LineSpan span = PassLine(oneByOne);
              FUZZ_CHECK(span.start >= end && span.end > span.start && span.end <= length,
                         "the position is off", bytes);
              end = span.end;
              // The copy of a carried line relies on this: its bytes as they
              // stand in the file are the line and CR LF.
              if (span.asWritten) {
                FUZZ_CHECK(bytes.compare(static_cast<std::size_t>(span.start),
                                         static_cast<std::size_t>(span.end - span.start),
                                         lines[index] + "\r\n") == 0,
                           "a line read as written does not stand so in the file", bytes);
              }
              const bool blank = lines[index].find_first_not_of(' ') == std::string::npos;
              FUZZ_CHECK(span.blank == blank, "a line's blankness is wrong", bytes);
              FUZZ_CHECK(!blank || line + 1 == run.count, "a run went past a blank line", bytes);
              expected.endBeforeLast = expected.lastEnd;
              expected.lastEnd = span.end;
              expected.asWrittenBeforeLast = expected.asWritten;
              expected.asWritten = expected.asWritten && span.asWritten;
              expected.endedAtBlank = blank;
            }
            FUZZ_CHECK(run.lastEnd == expected.lastEnd && run.asWritten == expected.asWritten &&
                           run.asWrittenBeforeLast == expected.asWrittenBeforeLast &&
                           run.endedAtBlank == expected.endedAtBlank &&
                           (run.count == 1 || run.endBeforeLast == expected.endBeforeLast),
                       "a run tells its lines otherwise than one by one", bytes);
          }
          FUZZ_CHECK(AtEnd(oneByOne) && index == lines.size(), "the runs stopped early", bytes);
          CloseFile(byRuns);
          CloseFile(oneByOne);
        },
        stop);
    FUZZ_CHECK(!spanStopped, "passing lines stopped with \"" + stop + "\"", bytes);
  }
  FUZZ_CHECK(files.OpenHandles() == 0, "the file was left open", bytes);
  FUZZ_CHECK(files.BadHandleCalls() == 0, "a call used a handle that was not open", bytes);
}

}  // namespace
}  // namespace corvanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvanto::ReadAll(data, size);
  return 0;
}
