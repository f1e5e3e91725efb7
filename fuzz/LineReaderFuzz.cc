// The line reader over any bytes: the lines read, and the lines passed
// over, match a byte-by-byte model of the reading rules, with the file
// served in reads of any size, and the file is let go whatever happens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "support/MemoryFileServices.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

// The first byte picks the line ends, whether lines of any length are read
// (then with ReadLongLine, PassLine and PassToBlankLine in turn), the size
// of each read, how often the rest is repeated (to reach lines past the
// limit of a text without huge inputs).
constexpr std::size_t kReadLimits[] = {0, 1, 2, 3, 7, 512, 4096, 65535};
constexpr std::size_t kRepeats[] = {1, 1, 2, 70};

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

bool IsBlank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The lines `from` to `to` (not included) of the model, each with CR LF.
std::string Written(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string bytes;
  for (std::size_t index = from; index < to; ++index) bytes += lines[index] + "\r\n";
  return bytes;
}

void ReadAll(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const unsigned char choice = data[0];
  const bool lineFeedEnds = (choice & 0x01) != 0;
  const bool anyLength = (choice & 0x02) != 0;  // lines read whatever their length
  const std::size_t readLimit = kReadLimits[(choice >> 2) & 0x07];
  const std::size_t repeats = kRepeats[(choice >> 5) & 0x03];
  std::string bytes;
  for (std::size_t round = 0; round < repeats; ++round) {
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  }
  const ModelLines model =
      ReadModelLines(bytes, lineFeedEnds, 0, anyLength ? std::string::npos : 32767);

  MemoryFileServices files;
  files.SetReadLimit(readLimit);
  FUZZ_CHECK(files.Put("LINES.TXT", bytes), "the file could not be put", "");

  // Lines read with their bytes, and lines passed, which only tell where
  // they stand; each is held against the model's line of that number.
  std::vector<std::string> lines;
  std::size_t taken = 0;  // the model's lines that the reader went through
  std::int64_t length = -1;
  std::string stop;
  const bool stopped = Stopped(
      [&] {
        TextFile file = OpenInput("LINES.TXT", lineFeedEnds ? LineEnds::CarriageReturnOrLineFeed
                                                            : LineEnds::CarriageReturn);
        length = FileLength(file);
        // Just after the last line gone through; a line read tells its bytes
        // but not where it ended.
        std::int64_t position = 0;
        bool placed = true;
        for (std::size_t step = 0;; ++step) {
          const std::size_t way = anyLength ? step % 3 : 3;
          if (way == 0) {
            std::string line;
            ReadLongLine(file, line);
            FUZZ_CHECK(taken < model.lines.size() && line == model.lines[taken],
                       "a long line differs from the model's", bytes);
            lines.push_back(line);
            ++taken;
            placed = false;
          } else if (way == 1) {
            const LineSpan span = PassLine(file);
            FUZZ_CHECK(taken < model.lines.size(), "a line was passed past the model's end", bytes);
            FUZZ_CHECK((!placed || span.start == position) && span.end > span.start &&
                           span.end <= length,
                       "a passed line is not where the last one ended", bytes);
            FUZZ_CHECK(span.blank == IsBlank(model.lines[taken]),
                       "a passed line is told blank wrongly", bytes);
            // The copy of a carried line relies on this: its bytes as they
            // stand in the file are the line and CR LF.
            if (span.asWritten) {
              FUZZ_CHECK(bytes.compare(static_cast<std::size_t>(span.start),
                                       static_cast<std::size_t>(span.end - span.start),
                                       Written(model.lines, taken, taken + 1)) == 0,
                         "a line passed as written does not stand so in the file", bytes);
            }
            position = span.end;
            placed = true;
            ++taken;
          } else if (way == 2) {
            const LinesPassed passed = PassToBlankLine(file);
            std::size_t last = taken;  // the model's blank line, or its last
            while (last + 1 < model.lines.size() && !IsBlank(model.lines[last])) ++last;
            FUZZ_CHECK(taken < model.lines.size() &&
                           passed.count == static_cast<std::int64_t>(last + 1 - taken) &&
                           passed.endedAtBlank == IsBlank(model.lines[last]),
                       "the lines passed to a blank one differ from the model's", bytes);
            const std::int64_t start = placed ? position : passed.endBeforeLast;
            FUZZ_CHECK(passed.lastEnd > start && passed.lastEnd <= length &&
                           passed.endBeforeLast >= start && passed.endBeforeLast < passed.lastEnd,
                       "the lines passed are not where the last one ended", bytes);
            // One line passed began where the last one ended, past the 00h
            // bytes dropped before it.
            FUZZ_CHECK(!placed || passed.count > 1 ||
                           bytes.find_first_not_of('\0', static_cast<std::size_t>(position)) ==
                               static_cast<std::size_t>(passed.endBeforeLast),
                       "the one line passed did not begin where the last one ended", bytes);
            // Where the first line passed began is known when the last line
            // gone through was passed too; the last line's own place always.
            const std::size_t first = placed ? taken : last;
            if (passed.asWritten) {
              FUZZ_CHECK(bytes.compare(static_cast<std::size_t>(start),
                                       static_cast<std::size_t>(passed.lastEnd - start),
                                       Written(model.lines, first, last + 1)) == 0,
                         "lines passed as written do not stand so in the file", bytes);
            }
            if (passed.asWrittenBeforeLast && placed && passed.count > 1) {
              FUZZ_CHECK(bytes.compare(static_cast<std::size_t>(position),
                                       static_cast<std::size_t>(passed.endBeforeLast - position),
                                       Written(model.lines, taken, last)) == 0,
                         "lines passed as written do not stand so in the file", bytes);
            }
            position = passed.lastEnd;
            placed = true;
            taken = last + 1;
          } else {
            lines.push_back(ReadLine(file).bytes());
            FUZZ_CHECK(taken < model.lines.size() && lines.back() == model.lines[taken],
                       "a line differs from the model's", bytes);
            ++taken;
          }
          if (AtEnd(file)) break;
        }
        FUZZ_CHECK(AtEnd(file), "the end test changed its mind", "");
        CloseFile(file);
      },
      stop);

  FUZZ_CHECK(stopped == !model.stop.empty() && stop == model.stop,
             "the reader stopped with \"" + stop + "\", the model with \"" + model.stop + "\"",
             bytes);
  if (!stopped) {
    FUZZ_CHECK(taken == model.lines.size(), "the reader ended before the model", bytes);
    FUZZ_CHECK(length == static_cast<std::int64_t>(bytes.size()), "the length is wrong", bytes);
  }

  for (const std::string& line : lines) {
    CheckLineBytes(line, lineFeedEnds);
    FUZZ_CHECK(anyLength || line.size() <= 32767, "a line is longer than a text can be", "");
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
