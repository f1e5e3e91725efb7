#include "admin/BulletinArticles.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';

// The polynomial fingerprint works modulo the prime 2^61 - 1, seven bytes
// (a value below 2^56) a step: two texts of n steps that differ collide
// for at most n of the 2^61 - 1 bases.
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
constexpr std::size_t kStep = 7;

std::uint64_t MultiplyModPrime(std::uint64_t left, std::uint64_t right) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(left) * right;
  const std::uint64_t folded =
      (static_cast<std::uint64_t>(product) & kPrime) + static_cast<std::uint64_t>(product >> 61);
  return folded >= kPrime ? folded - kPrime : folded;
}

std::uint64_t RunBase() {
  static const std::uint64_t base = [] {
    std::uint64_t drawn = 0;
    try {
      std::random_device device;
      drawn = (std::uint64_t{device()} << 32) ^ device();
    } catch (const std::exception&) {
      // A system without a source of random bytes: the clock stands in.
      drawn =
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return drawn % (kPrime - 2) + 2;
  }();
  return base;
}

const std::uint64_t (&BasePowers())[4] {
  static const std::uint64_t powers[4] = {
      RunBase(), MultiplyModPrime(RunBase(), RunBase()),
      MultiplyModPrime(MultiplyModPrime(RunBase(), RunBase()), RunBase()),
      MultiplyModPrime(MultiplyModPrime(RunBase(), RunBase()),
                       MultiplyModPrime(RunBase(), RunBase()))};
  return powers;
}

}  // namespace

// Both fingerprints of a text fed in pieces, as one stream of bytes; the
// hash only when asked. The bytes wait in a buffer with eight bytes to
// spare, and are folded seven at a time from there, each seven read at once.
class TextPrint {
 public:
  void Start(bool withHash) {
    withHash_ = withHash;
    hash_ = 0xCBF29CE484222325u;
    check_ = 0;
    length_ = 0;
    used_ = 0;
  }

  void Add(const char* bytes, std::size_t size) {
    if (withHash_) AddToHash(bytes, size);
    length_ += size;
    if (used_ + size + kSpare > buffer_.size()) {
      FoldWhole();
      if (used_ + size + kSpare > buffer_.size()) buffer_.resize(used_ + size + kSpare);
    }
    std::memcpy(buffer_.data() + used_, bytes, size);
    used_ += size;
  }

  ArticleText Done() {
    FoldWhole();
    if (used_ > 0) Fold(Load(buffer_.data()) & ((std::uint64_t{1} << (8 * used_)) - 1));
    Fold(length_ % kPrime);
    return {hash_, check_};
  }

 private:
  static constexpr std::size_t kSpare = 8;
  static constexpr std::uint64_t kSevenBytes = (std::uint64_t{1} << 56) - 1;

  static std::uint64_t Load(const char* bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);  // the bytes' order does not matter here
    return value;
  }

  void AddToHash(const char* bytes, std::size_t size) {
    std::uint64_t hash = hash_;
    for (std::size_t at = 0; at < size; ++at) {
      hash ^= static_cast<unsigned char>(bytes[at]);
      hash *= 0x100000001B3u;  // FNV-1a
    }
    hash_ = hash;
  }

  // Folds every whole seven of the buffer, four a round where there are,
  // and keeps the rest at its start.
  void FoldWhole() {
    const char* at = buffer_.data();
    std::size_t left = used_;
    for (; left >= 4 * kStep; at += 4 * kStep, left -= 4 * kStep) {
      FoldFour(Load(at) & kSevenBytes, Load(at + kStep) & kSevenBytes,
               Load(at + 2 * kStep) & kSevenBytes, Load(at + 3 * kStep) & kSevenBytes);
    }
    for (; left >= kStep; at += kStep, left -= kStep) Fold(Load(at) & kSevenBytes);
    std::memmove(buffer_.data(), at, left);
    used_ = left;
  }

  void Fold(std::uint64_t value) {
    check_ = MultiplyModPrime(check_, powers_[0]) + value + 1;
    if (check_ >= kPrime) check_ -= kPrime;
  }

  // Fold of each of the four in turn, with the base's powers: one product
  // waits on the last, the others not.
  void FoldFour(std::uint64_t first, std::uint64_t second, std::uint64_t third,
                std::uint64_t fourth) {
    std::uint64_t sum = MultiplyModPrime(check_, powers_[3]) +
                        MultiplyModPrime(first + 1, powers_[2]) +
                        MultiplyModPrime(second + 1, powers_[1]) +
                        MultiplyModPrime(third + 1, powers_[0]) + fourth + 1;
    sum = (sum & kPrime) + (sum >> 61);
    check_ = sum >= kPrime ? sum - kPrime : sum;
  }

  bool withHash_ = false;
  // The base, its square, cube and fourth power.
  const std::uint64_t (&powers_)[4] = BasePowers();
  std::uint64_t hash_ = 0;
  std::uint64_t check_ = 0;
  std::uint64_t length_ = 0;
  std::vector<char> buffer_ = std::vector<char>(4096);
  std::size_t used_ = 0;
};

namespace {

// `line` without escape sequences and without blanks at its end: the line
// itself where it has no escape, otherwise a copy in `out`.
std::string_view PlainLine(std::string_view line, std::string& out) {
  std::size_t escape = line.find(kEscape);
  if (escape == std::string_view::npos) {
    const std::size_t last = line.find_last_not_of(' ');
    return line.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  out.clear();
  for (std::size_t at = 0;;) {
    out.append(line.substr(at, escape - at));
    at = escape + 1;
    if (at < line.size() && line[at] == '[') {
      // Parameters and intermediates (20h to 3Fh), then one final byte.
      ++at;
      while (at < line.size() && line[at] >= 0x20 && line[at] <= 0x3F) ++at;
    }
    ++at;  // the final byte, or the one byte that ESC introduces
    if (at >= line.size()) break;
    escape = line.find(kEscape, at);
    if (escape == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
  }
  const std::size_t last = out.find_last_not_of(' ');
  out.resize(last == std::string::npos ? 0 : last + 1);
  return out;
}

}  // namespace

ArticleReader::~ArticleReader() = default;
ArticleReader::ArticleReader(ArticleReader&&) noexcept = default;

// The lines of one article as they are read: its fingerprints, its box and,
// when kept, its lines.
struct ArticleLines {
  ArticleLines(ArticleReader::Keep kept, TextPrint& printer, BulletinArticle& into)
      : keep(kept),
        print(printer),
        box(kept == ArticleReader::Keep::Text   ? BoxReader::Keep::Body
            : kept == ArticleReader::Keep::Ends ? BoxReader::Keep::Nothing
                                                : BoxReader::Keep::Fields),
        article(into) {
    print.Start(kept != ArticleReader::Keep::Ends && kept != ArticleReader::Keep::Marks);
  }

  // `plain`: a line without escape sequences; an LF follows it in the text.
  void Add(std::string_view plain) {
    print.Add(plain.data(), plain.size());
    print.Add("\n", 1);
    if (keep == ArticleReader::Keep::Ends) return;
    box.Add(plain);
    if (keep == ArticleReader::Keep::Text) article.lines.emplace_back(plain);
  }

  void Finish(std::size_t firstLine) {
    article.text = print.Done();
    if (keep == ArticleReader::Keep::Ends) return;
    article.recognised = box.Finish(firstLine, article.box, article.problem);
  }

  ArticleReader::Keep keep;
  TextPrint& print;
  BoxReader box;
  BulletinArticle& article;
};

ArticleReader::ArticleReader(const std::string& name, Keep keep)
    : keep_(keep),
      ends_(OpenInput(Text(name))),
      lines_(OpenInput(Text(name))),
      print_(std::make_unique<TextPrint>()) {
  ReadHeader();
}

// Lines 1 and 2, the header, are never looked into.
void ArticleReader::ReadHeader() {
  while (linesRead_ < 2 && !AtEnd(ends_)) {
    headerEnd_ = PassLine(ends_).end;
    (void)PassLine(lines_);
    ++linesRead_;
  }
  at_ = headerEnd_;
}

bool ArticleReader::Finish() {
  done_ = true;
  closingStart_ = at_;
  CloseFile(ends_);
  CloseFile(lines_);
  return false;
}

bool ArticleReader::Next(BulletinArticle& article, Keep keep) {
  const Keep kept = keep_;
  keep_ = keep;
  const bool read = Next(article);
  keep_ = kept;
  return read;
}

bool ArticleReader::Next(BulletinArticle& article) {
  if (done_) return false;
  if (AtEnd(ends_)) return Finish();
  article = BulletinArticle{};
  const LinesPassed passed = PassToBlankLine(ends_);
  const std::size_t firstLine = linesRead_ + 1;
  if (!passed.endedAtBlank) return ReadOldest(passed, firstLine, article);
  ArticleLines lines(keep_, *print_, article);
  ReadLines(passed.count - 1, lines);
  (void)PassLine(lines_);  // the article end
  ++linesRead_;
  lines.Finish(firstLine);
  Place(article, firstLine, passed.lastEnd);
  return true;
}

void ArticleReader::ReadLines(std::int64_t count, ArticleLines& lines) {
  for (std::int64_t index = 0; index < count; ++index) {
    ReadLongLine(lines_, line_);
    ++linesRead_;
    lines.Add(PlainLine(line_, plain_));
  }
}

void ArticleReader::Place(BulletinArticle& article, std::size_t firstLine, std::int64_t end) {
  article.start = at_;
  article.end = end;
  article.firstLine = firstLine;
  article.lastLine = linesRead_;
  at_ = end;
}

// The lines from the last article end to the end of the file: the oldest
// article without its end and the closing prompt after it, when they are a
// box (and perhaps that prompt); otherwise no article, and said so when more
// than the prompt stands there.
bool ArticleReader::ReadOldest(const LinesPassed& passed, std::size_t firstLine,
                               BulletinArticle& article) {
  if (passed.count < 2) {
    (void)PassLine(lines_);
    ++linesRead_;
    return Finish();
  }
  ArticleLines lines(keep_, *print_, article);
  ReadLines(passed.count - 1, lines);
  ReadLongLine(lines_, line_);
  const std::string_view plain = PlainLine(line_, plain_);
  const bool closedByBorder = IsBottomBorder(plain);
  if (closedByBorder) lines.Add(plain);
  lines.Finish(firstLine);
  if (!article.recognised) {
    problems_.push_back("lines " + std::to_string(firstLine) + " to " + std::to_string(linesRead_) +
                        " follow the last article with no empty line to end them");
    ++linesRead_;
    return Finish();
  }
  if (closedByBorder) ++linesRead_;
  Place(article, firstLine, closedByBorder ? passed.lastEnd : passed.endBeforeLast);
  if (!closedByBorder) ++linesRead_;
  Finish();
  return true;
}

bool ArticleReader::Skip() {
  if (done_) return false;
  if (AtEnd(ends_)) return Finish();
  const LinesPassed passed = PassToBlankLine(ends_);
  if (!passed.endedAtBlank) {
    // The oldest article may stand without its end: its lines tell.
    BulletinArticle article;
    return ReadOldest(passed, linesRead_ + 1, article);
  }
  (void)PassToBlankLine(lines_);
  linesRead_ += static_cast<std::size_t>(passed.count);
  at_ = passed.lastEnd;
  return true;
}

BulletinMap MapBulletin(const std::string& name, ArticleReader::Keep keep) {
  ArticleReader reader(name, keep);
  BulletinMap map;
  map.headerEnd = reader.headerEnd();
  BulletinArticle article;
  while (reader.Next(article))
    map.articles.push_back({article.end, article.text, article.recognised});
  map.closingStart = reader.closingStart();
  map.problems = reader.problems();
  return map;
}

std::string ArticleId(const ArticleText& text) {
  char id[16];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>((text.hash >> 32) ^ text.hash));
  return id;
}

void CopyWithoutArticles(TextFile& from, const BulletinMap& map, std::int64_t length,
                         const std::vector<std::size_t>& removed, TextFile& to) {
  std::int64_t kept = 0;  // bytes before this have been dealt with
  for (const std::size_t index : removed) {
    const std::int64_t start = map.StartOf(index);
    CopyBytes(from, kept, start - kept, to);
    kept = map.articles[index].end;
  }
  CopyBytes(from, kept, length - kept, to);
}

}  // namespace corvanto
