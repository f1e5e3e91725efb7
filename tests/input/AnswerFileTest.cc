#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/AnswerFile.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "textio/ByteHash.h"

namespace corvanto {
namespace {

std::vector<std::string> BytesOf(const std::vector<Text>& lines) {
  std::vector<std::string> bytes;
  for (const Text& line : lines) bytes.push_back(line.bytes());
  return bytes;
}

struct ReadResult {
  std::string stop;
  std::vector<std::string> lines;
  int count = -1;
};

ReadResult ReadAnswerBytes(const TempDir& dir, const std::string& bytes) {
  dir.Write("CORVANTO.ASW", bytes);
  EntryLines entry;
  ReadResult result;
  result.stop = StopMessageOf([&] { entry = ReadAnswerFile(); });
  result.lines = BytesOf(entry.lines);
  result.count = entry.count;
  return result;
}

TEST(ReadAnswerFile, ReadsTheLinesOfTheArticle) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // as kept, the empty ones at the end too
    int count;
  };
  const Case cases[] = {
      {"CR LF", "Subject\r\nBody\r\n", {"Subject", "Body"}, 2},
      {"CR alone", "Subject\rBody\r", {"Subject", "Body"}, 2},
      {"LF alone", "Subject\nBody\n", {"Subject", "Body"}, 2},
      {"an LF after CR LF ends an empty line", "A\r\n\nB\r\n", {"A", "", "B"}, 3},
      {"CR CR LF", "A\r\r\nB", {"A", "", "B"}, 3},
      {"LF CR: the CR ends an empty line", "A\n\rB\r\n", {"A", "", "B"}, 3},
      {"1Ah ends the file",
       "Subject\r\nBody\r\n\x1a"
       "Later\r\n",
       {"Subject", "Body"},
       2},
      {"1Ah inside a line",
       "Sub\x1a"
       "ject\r\nBody\r\n",
       {"Sub"},
       1},
      {"00h is dropped", std::string("Sub\0ject\r\n\0Body\r\n", 17), {"Subject", "Body"}, 2},
      {"no final line end", "Subject\r\nBody", {"Subject", "Body"}, 2},
      {"empty lines at the end", "Subject\r\nBody\r\n\r\n\r\n", {"Subject", "Body", "", ""}, 2},
      {"an empty line between body lines", "S\r\n\r\nB\r\n", {"S", "", "B"}, 3},
      {"a last line of blanks", "S\r\nB\r\n   \r\n", {"S", "B", "   "}, 3},
      {"a subject alone", "Subject", {"Subject"}, 1},
      {"one line end alone", "\r\n", {""}, 0},
      {"empty lines alone", "\r\n\n\r\r\n", {"", "", "", ""}, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadResult read = ReadAnswerBytes(dir, c.bytes);
    EXPECT_EQ("", read.stop);
    EXPECT_EQ(c.lines, read.lines);
    EXPECT_EQ(c.count, read.count);
    // The run deletes the answer file only once the bulletins are in place.
    EXPECT_EQ(c.bytes, dir.Read("CORVANTO.ASW"));
  }
}

TEST(ReadAnswerFile, MakesControlBytesBlanksBeforeTheEmptyLinesAreDropped) {
  TempDir dir;
  const ReadResult read = ReadAnswerBytes(
      dir, "\x1b[2J\x0cNews\r\n\x01\x02\x05\x08\tBody\x1f\x7f\x80\xc4\r\n\x1b\r\n\r\n");
  EXPECT_EQ("", read.stop);
  EXPECT_EQ((std::vector<std::string>{" [2J News", "     Body \x7f\x80\xc4", " ", ""}), read.lines);
  // The line that held ESC alone is a blank now, so it stays in the article.
  EXPECT_EQ(3, read.count);
}

TEST(ReadAnswerFile, KeepsTheFirstHundredLines) {
  auto numbered = [](int first, int last) {
    std::string bytes;
    for (int number = first; number <= last; ++number) {
      bytes += "Line " + std::to_string(number) + "\r\n";
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int count;
  };
  const Case cases[] = {
      {"100 lines", numbered(1, 100), 100},
      {"150 lines", numbered(1, 150), 100},
      // The empty lines at the end of the hundred go, whatever follows them.
      {"98 lines, 2 empty, more", numbered(1, 98) + "\r\n\r\n" + numbered(101, 120), 98},
      {"100 lines, then empty ones", numbered(1, 100) + "\r\n\r\n", 100},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadResult read = ReadAnswerBytes(dir, c.bytes);
    EXPECT_EQ("", read.stop);
    ASSERT_EQ(100u, read.lines.size());
    EXPECT_EQ("Line 1", read.lines[0]);
    EXPECT_EQ("Line " + std::to_string(c.count), read.lines[c.count - 1]);
    EXPECT_EQ(c.count, read.count);
  }
}

TEST(ReadAnswerFile, StopsOnAFileThatBeginsWithTheEndMark) {
  TempDir dir;
  const ReadResult read = ReadAnswerBytes(dir, "\x1aSubject\r\n");
  EXPECT_EQ("Input past end of file", read.stop);
  EXPECT_TRUE(dir.Has("CORVANTO.ASW"));
}

// The key names a waiting answer in the markers that commits leave on the
// disk, so its hash is pinned: the published FNV-1a values, and one key.
TEST(AnswerKey, IsTheFixedHashOfTheDirectoryAndTheBytes) {
  struct Case {
    const char* bytes;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xCBF29CE484222325u}, {"a", 0xAF63DC4C8601EC8Cu}, {"foobar", 0x85944171F73967E8u}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.bytes);
    const std::string_view whole = row.bytes;
    const std::size_t half = whole.size() / 2;
    EXPECT_EQ(row.hash, Fnv1a64(whole));
    EXPECT_EQ(row.hash, Fnv1a64(whole.substr(half), Fnv1a64(whole.substr(0, half))));
  }
  EXPECT_EQ(0x0CC6C0D3D9A9C6F5u, AnswerKey("/srv/bbs/node1", "Subject\r\nBody\r\n"));
  EXPECT_EQ(0xE14AFDC54069122Eu, AnswerKey("C:\\BBS\\NODE1", "Subject\r\nBody\r\n"));
}

// The answer's key is taken as it is read: of the directory it is read in
// and every byte of the file, those the article drops too.
TEST(AnswerKey, IsTakenAsTheAnswerIsRead) {
  const std::string bytes = "Subject\r\nBody\x01\0 line\r\n\r\n\r\n";
  std::uint64_t first = 0;
  {
    TempDir dir;
    dir.Write("CORVANTO.ASW", bytes);
    first = ReadAnswerFile().key;
    EXPECT_EQ(AnswerKey(std::filesystem::current_path().string(), bytes), first);
    dir.Write("CORVANTO.ASW", bytes + "\r\n");  // the same article, other bytes
    EXPECT_NE(first, ReadAnswerFile().key);
  }
  TempDir other;
  other.Write("CORVANTO.ASW", bytes);
  EXPECT_NE(first, ReadAnswerFile().key);
}

// Read in a waiting room's entry, the key is the entry's own name with the
// bytes, whatever path reaches the entry: two machines agree on it, and two
// entries of the same words differ. The key the path gave, as earlier
// versions took it there, comes along; a directory that only has an
// entry's name, without its WAITING.INF, keeps the path's key.
TEST(AnswerKey, InAWaitingEntryIsTheEntrysNameWithTheBytes) {
  const std::string bytes = "Subject\r\nBody\r\n";
  const std::string name = "20270104-013000-0001-4242";
  struct Case {
    const char* place;
    const char* entry;
    bool info;
  };
  const Case cases[] = {
      {"first", "20270104-013000-0001-4242", true},
      {"second", "20270104-013000-0001-4242", true},
      {"second", "20270104-013000-0002-4242", true},
      {"third", "20270104-013000-0001-4242", false},
  };
  TempDir board;
  const std::filesystem::path back = std::filesystem::current_path();
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.place) + " " + row.entry);
    const std::filesystem::path entry = board.path() / row.place / "NEWS.WAIT" / row.entry;
    std::filesystem::create_directories(entry);
    std::filesystem::current_path(entry);
    WriteBytes(entry / "CORVANTO.ASW", bytes);
    if (row.info) WriteBytes(entry / "WAITING.INF", "");
    const EntryLines read = ReadAnswerFile();
    std::filesystem::current_path(back);
    const std::uint64_t pathKey = AnswerKey(std::filesystem::canonical(entry).string(), bytes);
    EXPECT_EQ(row.info ? AnswerKey(row.entry, bytes) : pathKey, read.key);
    EXPECT_EQ(pathKey, read.formerKey);
    EXPECT_EQ(row.info ? row.entry : "", read.entryName);
  }
  EXPECT_NE(AnswerKey(name, bytes), AnswerKey("20270104-013000-0002-4242", bytes));
}

}  // namespace
}  // namespace corvanto
