/*
 * Checks reading, copying, writing, opening and deleting DOS-style text files through the calls of
 * TextFile.h. The tests work in a TempDir of their own and name files without a path, so the
 * TempDir comes before the first open. Calls that fail are run inside StopMessageOf, which gives
 * the message of the stop as text, and "" when nothing stopped. Where the number of service calls
 * matters, or one must fail, a FaultyFileServices is set up before the open: the file calls are
 * not handed it, so its mere existence puts it in their way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/FaultyFileServices.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "support/TextLines.h"
#include "textio/RunLog.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

// Reads before it asks AtEnd, so `bytes` must hold at least one line: with nothing in front of the
// end, the first ReadLine would stop the run.
std::vector<std::string> LinesOf(const std::string& bytes, LineEnds lineEnds) {
  TempDir dir;
  dir.Write("LINES.TXT", bytes);
  std::vector<std::string> lines;
  TextFile file = OpenInput("LINES.TXT", lineEnds);
  do {
    lines.push_back(ReadLine(file).bytes());
  } while (!AtEnd(file));
  CloseFile(file);
  return lines;
}

using Lines = std::vector<std::string>;

// CR ends a line here, with a LF after it taken along. A LF in front is text and also makes the
// next CR text: "A\n\rB\r\n" is the one line "A\n\rB", while in "A\n\r\rB" the second CR does end
// the line.
TEST(ReadLine, FollowsTheLineEndRulesOfTheDoorsOwnFiles) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // Bytes of 00h drop out wherever they stand, even between CR and LF: A 00 B CR 00 LF C gives
  // "AB" and "C". The first 1Ah ends the file, whatever follows it. Cases with 00h pass their
  // length, as a plain literal would be cut at the first one. A literal is split after \x1A where
  // a hex digit follows, which would otherwise join the escape.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\n\r\n", {"A", ""}},
      {"A\nB\n", {"A\nB\n"}},
      {"A\n\rB\r\n", {"A\n\rB"}},
      {"A\n\r\rB", {"A\n\r", "B"}},
      {"A\r\n\x1A"
       "B",
       {"A"}},
      {"A", {"A"}},
      {std::string("\0A\r\n", 4), {"A"}},
      {std::string("A\0B\r\0\nC", 7), {"AB", "C"}},
      {"A\r\x1A\r\n", {"A"}},
      {"A\r\nB\x1A\r\n", {"A", "B"}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.lines, LinesOf(c.bytes, LineEnds::CarriageReturn));
  }
}

TEST(ReadLine, EndsLinesAtALoneLineFeedInFilesOfOtherPrograms) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // With this setting LF and CR each end a line and only CR LF counts as one end. So "A\n\rB\r\n"
  // has an empty line between its LF and its CR, where the other setting sees a single line.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\rB", {"A", "B"}},
      {"A\n\rB\r\n", {"A", "", "B"}},
      {"A\n\nB", {"A", "", "B"}},
      {"A\r\n\nB", {"A", "", "B"}},
      {std::string("A\0\nB\x1A\n", 6), {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(c.lines, LinesOf(c.bytes, LineEnds::CarriageReturnOrLineFeed));
  }
}

TEST(ReadLine, StopsWhenNothingIsLeftOrALineIsTooLong) {
  TempDir dir;
  dir.Write("MARK.TXT",
            "\x1A"
            "A\r\n");
  dir.Write("ONE.TXT", "A\r\n");
  // The two long files lie on either side of the limit: kMaxLength characters are still a line,
  // one more stops with "Illegal function call".
  dir.Write("LONG.TXT", std::string(Text::kMaxLength + 1, 'x') + "\r\n");
  dir.Write("LONGEST.TXT", std::string(Text::kMaxLength, 'x') + "\r\n");
  EXPECT_EQ("Input past end of file", StopMessageOf([] {
              TextFile file = OpenInput("MARK.TXT");
              (void)ReadLine(file);
            }));
  EXPECT_EQ("Input past end of file", StopMessageOf([] {
              TextFile file = OpenInput("ONE.TXT");
              (void)ReadLine(file);
              (void)ReadLine(file);
            }));
  EXPECT_EQ("Illegal function call", StopMessageOf([] {
              TextFile file = OpenInput("LONG.TXT");
              (void)ReadLine(file);
            }));
  // An empty message means the work ran to its end. The checks inside also show that the longest
  // line arrives whole and leaves the file at its end.
  EXPECT_EQ("", StopMessageOf([] {
              TextFile file = OpenInput("LONGEST.TXT");
              EXPECT_EQ(Text::kMaxLength, ReadLine(file).size());
              EXPECT_TRUE(AtEnd(file));
            }));
}

TEST(ReadLineWithin, TakesALineUpToItsLimitAndNoMoreOfALongerOne) {
  struct Case {
    std::string bytes;
    LineRead read;
    const char* line;
  };
  // The limit is 4 in all cases, and 00h bytes count towards it although they are not stored: a 00
  // b c is 4 bytes and gives "abc", but 00 00 a b c d is 6 and too long. After TooLong or End,
  // `line` is empty. A file of nothing but two 00h bytes is at its end, not an empty line.
  const Case cases[] = {
      {"abcd\r\nnext\r\n", LineRead::Line, "abcd"},
      {"abcd\nnext\n", LineRead::Line, "abcd"},
      {std::string("a\0bc\r\nnext", 10), LineRead::Line, "abc"},
      {std::string("\0\0abcd\r\n", 8), LineRead::TooLong, ""},
      {std::string("\0\0\0\0\0abc", 8), LineRead::TooLong, ""},
      {"abcde\r\nnext\r\n", LineRead::TooLong, ""},
      {"abcd\x1A"
       "e\r\n",
       LineRead::Line, "abcd"},
      {"\x1A"
       "abcd\r\n",
       LineRead::End, ""},
      {std::string("\0\0", 2), LineRead::End, ""},
      {"", LineRead::End, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    TempDir dir;
    dir.Write("LINES.TXT", c.bytes);
    TextFile file = OpenInput("LINES.TXT", LineEnds::CarriageReturnOrLineFeed);
    std::string line;
    EXPECT_EQ(c.read, ReadLineWithin(file, 4, line));
    EXPECT_EQ(c.line, line);
    // A line of exactly 4 bytes must also have its line end consumed, or the next call would give
    // an empty line instead of "next". The too long case has a "next" as well, but is left out:
    // nothing is asked of the file after a refusal.
    if (c.read == LineRead::Line && c.bytes.find("next") != std::string::npos) {
      EXPECT_EQ(LineRead::Line, ReadLineWithin(file, 4, line));
      EXPECT_EQ("next", line);
      EXPECT_EQ(LineRead::End, ReadLineWithin(file, 4, line));
    }
  }
}

// A line of 64 MiB, or as many 00h bytes, is refused after its first
// block: the rest is never read.
TEST(ReadLineWithin, ReadsOneBlockOfAHugeLine) {
  for (const char byte : {'x', '\0'}) {
    SCOPED_TRACE(static_cast<int>(byte));
    TempDir dir;
    dir.Write("HUGE.TXT", std::string(64 * 1024 * 1024, byte) + "\r\n");
    FaultyFileServices counting;
    TextFile file = OpenInput("HUGE.TXT", LineEnds::CarriageReturnOrLineFeed);
    std::string line;
    EXPECT_EQ(LineRead::TooLong, ReadLineWithin(file, 1024, line));
    // The limit of 1024 is far below one block, so the first block is enough to refuse the line.
    // The 00h file shows that bytes which are dropped cannot keep the search going.
    EXPECT_EQ(1u, counting.CountOf("Read"));
  }
}

TEST(ReadLine, ReadsALargeFileInLargeBlocks) {
  TempDir dir;
  std::string line(78, 'x');
  std::string bytes;
  while (bytes.size() < 10 * 1024 * 1024) bytes += line + "\r\n";
  // Each line is 78 characters and CR LF, 80 bytes, so 10 MiB makes exactly 131072 lines.
  dir.Write("BIG.TXT", bytes);
  FaultyFileServices counting;
  TextFile file = OpenInput("BIG.TXT");
  std::size_t count = 0;
  std::string last;
  do {
    ReadLongLine(file, last);
    ++count;
  } while (!AtEnd(file));
  CloseFile(file);
  EXPECT_EQ(bytes.size() / 80, count);
  EXPECT_EQ(line, last);
  // Fewer than 1000 reads for 10485760 bytes means more than 10 KB a read on average; reading line
  // by line would take 131072.
  EXPECT_LT(counting.CountOf("Read"), 1000u);
}

// A copy goes through whole blocks: every write of the file being written
// starts on a block boundary of it, and the bytes are those of the source.
TEST(CopyBytes, CopiesTheBytesAsTheyStandInWholeBlocks) {
  TempDir dir;
  std::string bytes;
  for (int line = 0; bytes.size() < 300 * 1024; ++line)
    bytes += "line " + std::to_string(line) + "\r\n";
  dir.Write("IN.TXT", bytes);
  // The offsets are the start of the file, a place inside a line, and one beyond the first 65536
  // bytes.
  for (const std::size_t offset : {std::size_t{0}, std::size_t{7}, std::size_t{70000}}) {
    SCOPED_TRACE(offset);
    // Stops two bytes short of the end, so the final CR LF must not be copied: a copy that simply
    // ran to the end of the file would show.
    const std::size_t count = bytes.size() - offset - 2;
    FaultyFileServices files;
    TextFile input = OpenInput("IN.TXT");
    if (offset == 70000) (void)PassLine(input);  // a line read first is no obstacle
    TextFile output = OpenOutput("OUT.TXT");
    // This single byte shifts the output against the input, so blocks read from the source cannot
    // be written out unchanged and still fall on block boundaries.
    WriteText(output, "<");
    CopyBytes(input, static_cast<std::int64_t>(offset), static_cast<std::int64_t>(count), output);
    WriteText(output, ">");
    CloseFile(output);
    CloseFile(input);
    EXPECT_EQ("<" + bytes.substr(offset, count) + ">", dir.Read("OUT.TXT"));
    EXPECT_LT(files.CountOf("Read"), 10u);
    // Rounds up to whole blocks of 65536, with 2 for the "<" and ">". At offset 0 that is a little
    // over 307200 bytes, which makes 5 writes: four full blocks and the rest at the close.
    EXPECT_EQ(files.CountOf("Write"), (count + 2 + 65535) / 65536);
    // Starting at 10 and asking for the length of the whole file runs 10 bytes past its end.
    EXPECT_EQ("Input past end of file", StopMessageOf([&] {
                TextFile again = OpenInput("IN.TXT");
                TextFile out = OpenOutput("OUT.TXT");
                CopyBytes(again, 10, static_cast<std::int64_t>(bytes.size()), out);
              }));
  }
}

// PassToBlankLine takes runs of plain lines 64 bytes at a time; whatever
// the bytes, it must tell the lines exactly as PassLine does one by one.
TEST(PassToBlankLine, TellsTheLinesAsPassLineDoesOneByOne) {
  // CR LF stands three times so that lines end often and blank ones turn up. The runs of 70 and
  // 130 bytes are longer than one and two blocks of 64, so that lines cross block borders.
  const std::string pieces[] = {"\r\n",
                                "\r\n",
                                "\r\n",
                                " ",
                                "  ",
                                "A",
                                "\xB3",
                                "\x1B[0m",
                                "\r",
                                "\n",
                                "\n\r",
                                "\t",
                                std::string(1, '\0'),
                                std::string(70, 'x'),
                                std::string(130, ' ')};
  std::uint32_t seed = 12345;
  // The seed is fixed and the arithmetic wraps at 32 bits, so each run of the test makes the same
  // files and a failing round can be repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    // Even rounds take the widest scan and odd ones the 16-byte scan, so both are held to the same
    // rules.
    const ScanWidth width = round % 2 == 0 ? ScanWidth::Widest : ScanWidth::SixteenBytes;
    std::string bytes;
    const std::size_t size = 50 + next() % 600;
    const bool oddBytes = round % 3 == 0;
    while (bytes.size() < size) {
      // The shift drops the low bits, which repeat after few steps in a generator of this kind.
      std::size_t piece = (next() >> 8) % std::size(pieces);
      // Two rounds in three swap a lone CR, a lone LF, LF CR and 00h for "A". Without them the
      // lines stay plain for longer, which gives the fast path something to run through.
      if (!oddBytes && (piece == 8 || piece == 9 || piece == 10 || piece == 12)) piece = 5;
      bytes += pieces[piece];
    }
    if (round % 5 == 1) {
      bytes.resize(bytes.size() - bytes.size() % 64);  // the last block ends the file
      // Trimming may leave nothing: 50 to 63 bytes become 0. Otherwise the last two bytes become
      // CR LF, so that a line end is the very last thing in the block.
      if (bytes.size() >= 2) bytes.replace(bytes.size() - 2, 2, "\r\n");
    }
    if (round % 7 == 0)
      bytes +=
          "\x1A"
          "after the end mark\r\n";
    TempDir dir;
    dir.Write("LINES.TXT", bytes);
    TextFile byRuns = OpenInput("LINES.TXT");
    TextFile oneByOne = OpenInput("LINES.TXT");
    while (!AtEnd(byRuns)) {
      // One call passes `run.count` lines. The second file, opened on the same bytes, then passes
      // as many one at a time, and what they tell is gathered in `expected`.
      const LinesPassed run = PassToBlankLine(byRuns, width);
      ASSERT_GE(run.count, 1);
      LinesPassed expected;
      expected.lastEnd = -1;
      for (std::int64_t line = 0; line < run.count; ++line) {
        ASSERT_FALSE(AtEnd(oneByOne));
        const LineSpan span = PassLine(oneByOne);
        // The values for "before last" are taken over before the new line is added, so after the
        // loop they describe the run without its last line. For a run of one line endBeforeLast is
        // only the -1 from above, which is why it is compared for longer runs alone.
        expected.endBeforeLast = expected.lastEnd;
        expected.lastEnd = span.end;
        expected.asWrittenBeforeLast = expected.asWritten;
        expected.asWritten = expected.asWritten && span.asWritten;
        expected.endedAtBlank = span.blank;
        // Only the last line of a run may be blank.
        if (line + 1 < run.count) {
          ASSERT_FALSE(span.blank);
        }
      }
      EXPECT_EQ(expected.lastEnd, run.lastEnd);
      if (run.count > 1) {
        EXPECT_EQ(expected.endBeforeLast, run.endBeforeLast);
      }
      EXPECT_EQ(expected.asWritten, run.asWritten);
      EXPECT_EQ(expected.asWrittenBeforeLast, run.asWrittenBeforeLast);
      EXPECT_EQ(expected.endedAtBlank, run.endedAtBlank);
      // A run ends at a blank line or at the end of the file, and nowhere else.
      if (!run.endedAtBlank) {
        EXPECT_TRUE(AtEnd(oneByOne));
      }
    }
    EXPECT_TRUE(AtEnd(oneByOne));
  }
}

TEST(WriteLine, AddsOnlyCrLfAndContinuedWritesAddNothing) {
  TempDir dir;
  TextFile file = OpenOutput("OUT.TXT");
  WriteText(file, "AB");
  WriteLine(file, "CD");
  // 300 characters come out as one line: no width folds it.
  WriteLine(file, std::string(300, 'x'));
  WriteLine(file, "");
  CloseFile(file);
  EXPECT_EQ("ABCD\r\n" + std::string(300, 'x') + "\r\n\r\n", dir.Read("OUT.TXT"));
}

TEST(OpenOutput, DiscardsTheEarlierContent) {
  TempDir dir;
  dir.Write("OUT.TXT", "a much longer earlier content\r\n");
  TextFile file = OpenOutput("OUT.TXT");
  WriteLine(file, "new");
  // The length is asked while the file is still open: three letters and CR LF, with nothing left
  // of the longer content.
  EXPECT_EQ(5, FileLength(file));
  CloseFile(file);
  EXPECT_EQ("new\r\n", dir.Read("OUT.TXT"));
}

TEST(OpenInput, GivesTheMessageOfTheCause) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "SUB");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"MISSING.TXT", "File not found"},
      {"NODIR\\MISSING.TXT", "Path not found"},
      {"SUB", "Path/File access error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, StopMessageOf([&] { TextFile file = OpenInput(c.name); }));
  }
}

TEST(DosNames, MatchExistingPartsWithoutRegardToCase) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "Txt");
  dir.Write("Txt/news.ans", "A\r\n");
  // The backslash separates the parts, and each part is matched by itself: TXT finds Txt, NEWS.ANS
  // finds news.ans.
  TextFile file = OpenInput("TXT\\NEWS.ANS");
  EXPECT_EQ(Text("A"), ReadLine(file));
  CloseFile(file);

  TextFile created = OpenOutput(".\\TXT\\NEW.ASC");  // a new file takes the name as given
  CloseFile(created);
  EXPECT_TRUE(dir.Has("Txt/NEW.ASC"));
}

TEST(DeleteFile, DeletesEveryMatchAndStopsWhenNoneMatches) {
  TempDir dir;
  for (const char* name : {"A1.TMP", "a2.tmp", "B1.TMP", "A1.TXT"}) dir.Write(name, "x");
  // The question mark stands for one character and case does not count, so a2.tmp goes too, while
  // A1.TXT and B1.TMP differ in a fixed part.
  DeleteFile("A?.TMP");
  EXPECT_EQ((std::vector<std::string>{"A1.TXT", "B1.TMP"}), dir.Listing());
  DeleteFile("*.*");
  EXPECT_TRUE(dir.Listing().empty());
  EXPECT_EQ("File not found", StopMessageOf([] { DeleteFile("NONE.TXT"); }));
  EXPECT_EQ("File not found", StopMessageOf([] { DeleteFile("*.TXT"); }));

  // Many stars take no time.
  EXPECT_EQ("File not found", StopMessageOf([] { DeleteFile(std::string(40, '*') + "X"); }));
  dir.Write("OTHER.ANS", "x");
  // The pieces join to **?*.A?S. It matches OTHER.ANS: the first question mark takes one letter,
  // the stars share the others, and the second takes the N.
  DeleteFile(
      "*"
      "*"
      "?*.A?S");
  EXPECT_TRUE(dir.Listing().empty());
}

TEST(TextFile, FailuresOfTheServicesStopWithTheirMessage) {
  struct Case {
    FileFault fault;
    const char* message;
  };
  const Case cases[] = {
      {FileFault::DiskFull, "Disk full"},
      {FileFault::DeviceIoError, "Device I/O error"},
      {FileFault::AccessError, "Path/File access error"},
      {FileFault::PermissionDenied, "Permission denied"},
      {FileFault::Interrupted, "Interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    // Open succeeds (call 1); the first write of the full buffer (call 2) fails.
    FaultyFileServices faulty(2, c.fault);
    EXPECT_EQ(c.message, StopMessageOf([] {
                TextFile file = OpenOutput("OUT.TXT");
                // 70000 bytes are more than the 65536 of the buffer, so the write happens inside
                // WriteLine and not only at a close.
                WriteLine(file, std::string(70000, 'x'));
              }));
  }
}

// The log line of a stop names the file that the failing call worked on,
// carried by the open file from its open.
TEST(TextFile, AFailureLogsTheStepAndTheFile) {
  struct Case {
    const char* what;
    int failingCall;
    std::function<void()> work;
    std::string line;  // @DIR@: the directory as the log shows it
  };
  // Service calls count from 1. The open is the first; the long line forces a write as the second;
  // the short line waits in the buffer until CloseFile, which writes it as the second call and
  // closes as the third.
  const Case cases[] = {
      {"a write", 2,
       [] {
         TextFile file = OpenOutput("OUT.TXT");
         WriteLine(file, std::string(70000, 'x'));
       },
       "failed writing a file @DIR@OUT.TXT: the disk is full (\"Disk full\" at 1300:0030)\n"},
      {"a close", 3,
       [] {
         TextFile file = OpenOutput("OUT.TXT");
         WriteLine(file, "x");
         CloseFile(file);
       },
       "failed closing a file @DIR@OUT.TXT: the disk is full (\"Disk full\" at 1300:0050)\n"},
      {"an open", 1, [] { (void)OpenInput("IN.TXT"); },
       "failed opening a file @DIR@IN.TXT: the disk is full (\"Disk full\" at 1300:0010)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("IN.TXT", "in\r\n");
    // The name shown for "X" without its last character is the directory as the log spells it,
    // which need not be the spelling of TempDir.
    const std::string shown = ShownFileName("X");
    const std::string directory = shown.substr(0, shown.size() - 1);
    std::string log;
    UseLogCapture(&log);
    FaultyFileServices faulty(c.failingCall, FileFault::DiskFull);
    EXPECT_EQ("Disk full", StopMessageOf(c.work));
    // The capture points at the local `log`, so it is ended before that string goes away.
    UseLogCapture(nullptr);
    EXPECT_EQ(ReplaceAll(c.line, "@DIR@", directory), log);
  }
}

}  // namespace
}  // namespace corvanto
