#include "bulletin/BulletinArticles.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/RandomBits.h"
#include "textio/ByteHash.h"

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
  static const std::uint64_t base = UnpredictableBits() % (kPrime - 2) + 2;
  return base;
}

// The base's first eight powers: powers[k] is the base to the k + 1.
const std::array<std::uint64_t, 8>& BasePowers() {
  static const auto powers = [] {
    std::array<std::uint64_t, 8> made{RunBase()};
    for (std::size_t power = 1; power < made.size(); ++power) {
      made[power] = MultiplyModPrime(made[power - 1], RunBase());
    }
    return made;
  }();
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
    hash_ = kFnv1aStart;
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
    hash_ = Fnv1a64(std::string_view(bytes, size), hash_);
  }

  // Folds every whole seven of the buffer, eight a round where there are,
  // and keeps the rest at its start.
  void FoldWhole() {
    const char* at = buffer_.data();
    std::size_t left = used_;
    for (; left >= 8 * kStep; at += 8 * kStep, left -= 8 * kStep) FoldEight(at);
    for (; left >= kStep; at += kStep, left -= kStep) Fold(Load(at) & kSevenBytes);
    std::memmove(buffer_.data(), at, left);
    used_ = left;
  }

  void Fold(std::uint64_t value) {
    check_ = MultiplyModPrime(check_, powers_[0]) + value + 1;
    if (check_ >= kPrime) check_ -= kPrime;
  }

  // Fold of each of the eight sevens at `at` in turn, with the base's
  // powers: one product waits on the last, the others not.
  void FoldEight(const char* at) {
    std::uint64_t value[8];
    for (std::size_t step = 0; step < 8; ++step) {
      value[step] = (Load(at + step * kStep) & kSevenBytes) + 1;
    }
    // Four products each, below 2^63, folded below 2^61 + 8.
    const auto folded = [](std::uint64_t sum) { return (sum & kPrime) + (sum >> 61); };
    const std::uint64_t older =
        folded(MultiplyModPrime(check_, powers_[7]) + MultiplyModPrime(value[0], powers_[6]) +
               MultiplyModPrime(value[1], powers_[5]) + MultiplyModPrime(value[2], powers_[4]));
    const std::uint64_t newer = folded(
        MultiplyModPrime(value[3], powers_[3]) + MultiplyModPrime(value[4], powers_[2]) +
        MultiplyModPrime(value[5], powers_[1]) + MultiplyModPrime(value[6], powers_[0]) + value[7]);
    const std::uint64_t sum = folded(older + newer);
    check_ = sum >= kPrime ? sum - kPrime : sum;
  }

  bool withHash_ = false;
  const std::array<std::uint64_t, 8>& powers_ = BasePowers();
  std::uint64_t hash_ = 0;
  std::uint64_t check_ = 0;
  std::uint64_t length_ = 0;
  std::vector<char> buffer_ = std::vector<char>(4096);
  std::size_t used_ = 0;
};

namespace {

// True when one of the eight bytes of `word` is ESC.
bool HoldsEscape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const std::uint64_t escapes = word ^ (kOnes * static_cast<unsigned char>(kEscape));
  return ((escapes - kOnes) & ~escapes & (kOnes << 7)) != 0;
}

// Goes past the escape sequence at `at` (ESC "[" parameters and final byte,
// or ESC and one byte), as the screen takes no column for it.
const char* PastEscape(const char* at, const char* end) {
  ++at;
  if (at < end && *at == '[') {
    // Parameters and intermediates (20h to 3Fh), then one final byte.
    ++at;
    while (at < end && *at >= 0x20 && *at <= 0x3F) ++at;
  }
  return at < end ? at + 1 : end;  // the final byte, or the one byte that ESC introduces
}

// `line` without escape sequences and without blanks at its end, into
// `out`, which keeps eight bytes to spare: eight bytes at a time where no
// ESC is among them.
std::string_view PlainLine(std::string_view line, std::vector<char>& out) {
  if (out.size() < line.size() + 8) out.resize(line.size() + 8);
  const char* from = line.data();
  const char* const end = from + line.size();
  char* to = out.data();
  while (from < end) {
    std::uint64_t word = 0;
    while (end - from >= 8 && (std::memcpy(&word, from, 8), !HoldsEscape(word))) {
      std::memcpy(to, &word, 8);
      from += 8;
      to += 8;
    }
    const char* const stop = std::min(end, from + 8);
    while (from < stop && *from != kEscape) *to++ = *from++;
    if (from < stop) from = PastEscape(from, end);
  }
  while (to > out.data() && to[-1] == ' ') --to;
  return {out.data(), static_cast<std::size_t>(to - out.data())};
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
    std::optional<std::string> notABox = box.Finish(firstLine, article.box);
    article.recognised = !notABox;
    if (notABox) article.problem = std::move(*notABox);
  }

  ArticleReader::Keep keep;
  TextPrint& print;
  BoxReader box;
  BulletinArticle& article;
};

namespace {

// The most bytes of one article that wait in memory to be read for its
// text; a longer article is read again from the file.
constexpr std::size_t kKeptArticleLimit = 4 * 1024 * 1024;

}  // namespace

ArticleReader::ArticleReader(const std::string& name, Keep keep)
    : keep_(keep),
      name_(name),
      ends_(OpenInput(Text(name))),
      print_(std::make_unique<TextPrint>()) {
  ReadHeader();
}

ArticleReader::ArticleReader(const std::string& bytes, const std::string& name, Keep keep)
    : keep_(keep),
      ends_(TextFileOfBytes(bytes, LineEnds::CarriageReturn, name)),
      lines_(TextFileOfBytes(bytes, LineEnds::CarriageReturn, name)),
      print_(std::make_unique<TextPrint>()) {
  ReadHeader();
}

// Lines 1 and 2, the header, are never looked into.
void ArticleReader::ReadHeader() {
  while (linesRead_ < 2 && !AtEnd(ends_)) {
    headerEnd_ = PassLine(ends_).end;
    ++linesRead_;
  }
  at_ = headerEnd_;
  KeepBytesRead(ends_, at_, kKeptArticleLimit);
}

// The lines that the scan just went past, from at_ to `end`, to be read for
// their text: the bytes it kept, or the file read again there where they
// were too many to keep.
TextFile& ArticleReader::LinesUpTo(std::int64_t end) {
  if (TakeKeptBytes(ends_, end, bytes_)) {
    lines_ = TextFileOfBytes(std::move(bytes_), LineEnds::CarriageReturn, name_);
    return lines_;
  }
  KeepBytesRead(ends_, end, kKeptArticleLimit);
  if (!again_.IsOpen()) again_ = OpenInput(Text(name_));
  PassBytesTo(again_, at_);
  return again_;
}

bool ArticleReader::Finish() {
  done_ = true;
  closingStart_ = at_;
  CloseFile(ends_);
  if (again_.IsOpen()) CloseFile(again_);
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
  TextFile& from = LinesUpTo(passed.lastEnd);
  if (!passed.endedAtBlank) return ReadOldest(passed, firstLine, article, from);
  ArticleLines lines(keep_, *print_, article);
  ReadLines(from, passed.count - 1, lines);
  (void)PassLine(from);  // the article end
  ++linesRead_;
  lines.Finish(firstLine);
  Place(article, firstLine, passed.lastEnd);
  return true;
}

void ArticleReader::ReadLines(TextFile& from, std::int64_t count, ArticleLines& lines) {
  for (std::int64_t index = 0; index < count; ++index) {
    ReadLongLine(from, line_);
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
                               BulletinArticle& article, TextFile& from) {
  if (passed.count < 2) {
    ++linesRead_;
    return Finish();
  }
  ArticleLines lines(keep_, *print_, article);
  ReadLines(from, passed.count - 1, lines);
  ReadLongLine(from, line_);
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
    return ReadOldest(passed, linesRead_ + 1, article, LinesUpTo(passed.lastEnd));
  }
  // Its text is not read: the bytes kept for it go.
  if (!TakeKeptBytes(ends_, passed.lastEnd, bytes_)) {
    KeepBytesRead(ends_, passed.lastEnd, kKeptArticleLimit);
  }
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
