// The sysop's tool's article reader over any bytes: its articles cover the
// file in order, its map holds the same articles, each article ends where
// the door's own scan ends it, a removal keeps every other byte, and the
// files are let go whatever happens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "bulletin/BulletinArticles.h"
#include "bulletin/BulletinScan.h"
#include "support/MemoryFileServices.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

// The first byte picks the size of each read and the article removed.
constexpr std::size_t kReadLimits[] = {0, 1, 2, 3, 7, 64, 65, 4096};

struct Read {
  std::int64_t headerEnd = 0;
  std::vector<BulletinArticle> articles;
  std::int64_t closingStart = 0;
  BulletinMap map;
};

void CheckCovered(const Read& read, const std::string& bytes) {
  std::int64_t at = read.headerEnd;
  for (const BulletinArticle& article : read.articles) {
    FUZZ_CHECK(article.start == at && article.end > article.start, "an article is out of place",
               bytes);
    FUZZ_CHECK(article.firstLine >= 3 && article.lastLine >= article.firstLine,
               "an article's lines are out of place", bytes);
    at = article.end;
  }
  FUZZ_CHECK(read.closingStart == at, "the closing part does not follow the last article", bytes);
  FUZZ_CHECK(at <= static_cast<std::int64_t>(bytes.size()), "the articles run past the end", bytes);
  FUZZ_CHECK(read.map.headerEnd == read.headerEnd && read.map.closingStart == read.closingStart &&
                 read.map.articles.size() == read.articles.size(),
             "the map differs from the articles read", bytes);
  for (std::size_t index = 0; index < read.articles.size(); ++index) {
    const ArticleMark& mark = read.map.articles[index];
    FUZZ_CHECK(mark.end == read.articles[index].end &&
                   mark.text.check == read.articles[index].text.check &&
                   mark.recognised == read.articles[index].recognised,
               "the map differs from the articles read", bytes);
  }
}

struct ScanEnd {
  std::size_t limit = 0;
  std::int64_t end = 0;
  std::int64_t start = 0;
  bool operator==(const ScanEnd&) const = default;
};

ScanEnd DoorScan(float retainCount, bool noEnter) {
  PreviousBulletin previous;
  ScanEnd scan;
  ScanPreviousBulletin("NEWS.ANS", retainCount, noEnter, previous, scan.limit);
  scan.end = previous.carryEnd;
  scan.start = previous.carryStart;
  return scan;
}

// With a retain count of k + 1 the door carries the newest k articles, up to
// the end of article k; past the last article end it finds none more.
void CheckDoorsEnds(const Read& read, const std::string& bytes) {
  std::size_t ended = 0;  // articles that end with an empty line: all but perhaps the oldest
  while (ended < read.articles.size() &&
         read.articles[ended].lastLine - read.articles[ended].firstLine ==
             read.articles[ended].lines.size()) {
    ++ended;
  }
  FUZZ_CHECK(ended + 1 >= read.articles.size(), "an article without its end is not the oldest",
             bytes);
  std::string stop;
  if (Stopped([] { (void)DoorScan(2, false); }, stop)) return;  // the door cannot read it either
  // Each article of a short bulletin; of a long one, a few dozen and the last.
  const std::size_t step = ended > 64 ? ended / 32 : 1;
  for (std::size_t count = 1; count <= ended;
       count = count == ended ? ended + 1 : std::min(count + step, ended)) {
    const ScanEnd scan = DoorScan(static_cast<float>(count + 1), false);
    FUZZ_CHECK(scan.start == read.headerEnd && scan.end == read.articles[count - 1].end &&
                   scan.limit == read.articles[count - 1].lastLine + 1,
               "an article ends elsewhere than the door's scan ends it", bytes);
  }
  const ScanEnd all = DoorScan(1e9f, false);
  FUZZ_CHECK(DoorScan(static_cast<float>(ended + 2), false) == all,
             "the door's scan finds an article end after the last one", bytes);
  if (ended < read.articles.size()) {
    const std::int64_t oldest = read.articles.back().end;
    FUZZ_CHECK(oldest == all.end || oldest == DoorScan(1e9f, true).end,
               "the oldest article ends elsewhere than the door carries it", bytes);
  }
}

void CheckRemoval(const MemoryFileServices& files, const Read& read, const std::string& bytes,
                  std::size_t index) {
  if (read.articles.empty()) return;
  index %= read.articles.size();
  TextFile from = OpenInput("NEWS.ANS");
  TextFile to = OpenOutput("NEW.ANS");
  CopyWithoutArticles(from, read.map, static_cast<std::int64_t>(bytes.size()), {index}, to);
  CloseFile(from);
  CloseFile(to);
  const BulletinArticle& gone = read.articles[index];
  std::string expected = bytes;
  expected.erase(static_cast<std::size_t>(gone.start),
                 static_cast<std::size_t>(gone.end - gone.start));
  std::string written;
  FUZZ_CHECK(files.Get("NEW.ANS", written) && written == expected, "a removal changed another byte",
             bytes);
}

void ReadArticlesOf(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const unsigned char choice = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  MemoryFileServices files;
  files.SetReadLimit(kReadLimits[choice & 0x07]);
  FUZZ_CHECK(files.Put("NEWS.ANS", bytes), "the file could not be put", "");

  Read read;
  std::string stop;
  const bool stopped = Stopped(
      [&] {
        ArticleReader reader("NEWS.ANS", ArticleReader::Keep::Text);
        read.headerEnd = reader.headerEnd();
        BulletinArticle article;
        while (reader.Next(article)) read.articles.push_back(article);
        read.closingStart = reader.closingStart();
        read.map = MapBulletin("NEWS.ANS");
      },
      stop);
  FUZZ_CHECK(!stopped, "the reader stopped: " + stop, bytes);
  FUZZ_CHECK(files.OpenHandles() == 0, "a file was left open", bytes);
  CheckCovered(read, bytes);
  CheckDoorsEnds(read, bytes);
  FUZZ_CHECK(files.OpenHandles() == 0, "the door's scan left a file open", bytes);
  CheckRemoval(files, read, bytes, choice >> 3);
  FUZZ_CHECK(files.OpenHandles() == 0, "a removal left a file open", bytes);
}

}  // namespace
}  // namespace corvanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvanto::ReadArticlesOf(data, size);
  return 0;
}
