#include "textio/TextFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define CORVANTO_AVX2_SCAN 1
#endif

#include "textio/ByteHash.h"
#include "textio/StopRun.h"

namespace corvanto {

// What an open TextFile holds: its handle, the bytes read and not yet
// taken, and the bytes written and not yet sent.
struct OpenTextFile {
  FileHandle handle;
  std::string name;  // as it was opened: what a failure stop's log line names
  LineEnds lineEnds = LineEnds::CarriageReturn;
  std::vector<char> buffer;  // bytes read; readAt to readEnd not yet taken
  std::size_t readAt = 0;
  std::size_t readEnd = 0;
  std::int64_t bufferStart = 0;  // where in the file buffer[0] stood
  bool droppedNull = false;      // a 00h was dropped since the last line began
  bool lastLineAsWritten = false;
  bool physicalEnd = false;  // the last read gave no byte
  bool endMark = false;      // a 1Ah was met: nothing after it is read
  bool inMemory = false;     // TextFileOfBytes: no handle to close
  int hashes = 0;            // every block read goes into the first `hashes` of readHashes
  std::array<std::uint64_t, 2> readHashes{};
  std::vector<char> pending;  // bytes written and not yet sent: the first pendingSize
  std::size_t pendingSize = 0;
  // KeepBytesRead: the bytes from keptFrom to bufferStart, dropped from the
  // buffer but not yet copied; keeping ends once they would pass keepLimit.
  bool keeping = false;
  std::int64_t keptFrom = 0;
  std::string kept;
  std::size_t keepLimit = 0;
};

namespace {

// Large blocks: a 100 MB bulletin takes some 1600 reads, not millions. A
// file being written goes out in whole blocks from its start, so every write
// but the last begins and ends on a block boundary of the file.
constexpr std::size_t kTransferSize = 64 * 1024;

void SendPending(OpenTextFile& file) {
  if (file.pendingSize == 0) return;
  CheckFileCall(CurrentFileServices().Write(file.handle, file.pending.data(), file.pendingSize),
                StopPlace::WriteFile, file.name);
  file.pendingSize = 0;
}

// Room for pending bytes: the rest of the block in hand.
char* PendingRoom(OpenTextFile& file, std::size_t& room) {
  if (file.pending.size() != kTransferSize) file.pending.resize(kTransferSize);
  room = kTransferSize - file.pendingSize;
  return file.pending.data() + file.pendingSize;
}

void Append(OpenTextFile& file, const char* bytes, std::size_t size) {
  while (size > 0) {
    if (file.pendingSize == 0 && size >= kTransferSize) {
      // Whole blocks go out as they stand, without a copy.
      const std::size_t whole = size - size % kTransferSize;
      CheckFileCall(CurrentFileServices().Write(file.handle, bytes, whole), StopPlace::WriteFile,
                    file.name);
      bytes += whole;
      size -= whole;
      continue;
    }
    std::size_t room = 0;
    char* const at = PendingRoom(file, room);
    const std::size_t taken = std::min(room, size);
    std::memcpy(at, bytes, taken);
    file.pendingSize += taken;
    bytes += taken;
    size -= taken;
    if (file.pendingSize == kTransferSize) SendPending(file);
  }
}

// The first 00h, LF, CR or 1Ah at or after `at`, or `end`. Eight bytes at a
// time: all four lie below 1Bh, and a word without such a byte holds none.
const char* SkipLineBytes(const char* at, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (;;) {
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if (((word - kOnes * 0x1B) & ~word & kHighBits) != 0) break;
      at += 8;
    }
    const char* const stop = end - at >= 8 ? at + 8 : end;
    for (; at != stop; ++at) {
      if (*at == '\0' || *at == '\n' || *at == '\r' || *at == '\x1A') return at;
    }
    if (at == end) return at;
  }
}

// The buffer's bytes from keptFrom on, before the buffer is dropped; past
// the limit the kept bytes go and keeping ends.
void KeepBuffered(OpenTextFile& file) {
  const std::int64_t from = std::max(file.keptFrom, file.bufferStart);
  const std::int64_t end = file.bufferStart + static_cast<std::int64_t>(file.readEnd);
  if (from >= end) return;
  if (file.kept.size() + static_cast<std::size_t>(end - from) > file.keepLimit) {
    file.keeping = false;
    std::string().swap(file.kept);
    return;
  }
  file.kept.append(file.buffer.data() + (from - file.bufferStart),
                   static_cast<std::size_t>(end - from));
}

// Refills the buffer; false at the physical end of the file.
bool Refill(OpenTextFile& file) {
  if (file.physicalEnd) return false;
  if (file.keeping) KeepBuffered(file);
  if (file.buffer.size() != kTransferSize) file.buffer.resize(kTransferSize);
  std::size_t got = 0;
  CheckFileCall(
      CurrentFileServices().Read(file.handle, file.buffer.data(), file.buffer.size(), got),
      StopPlace::ReadFile, file.name);
  file.bufferStart += static_cast<std::int64_t>(file.readEnd);
  file.readAt = 0;
  file.readEnd = got;
  for (int index = 0; index < file.hashes; ++index) {
    std::uint64_t& hash = file.readHashes[static_cast<std::size_t>(index)];
    hash = Fnv1a64(std::string_view(file.buffer.data(), got), hash);
  }
  if (got == 0) file.physicalEnd = true;
  return got > 0;
}

// The next byte that a line can hold, without taking it; -1 at the end of
// the file or at its end mark. 00h bytes are dropped on the way.
int PeekByte(OpenTextFile& file) {
  for (;;) {
    if (file.endMark) return -1;
    if (file.readAt == file.readEnd && !Refill(file)) return -1;
    const auto byte = static_cast<unsigned char>(file.buffer[file.readAt]);
    if (byte == 0x00) {
      ++file.readAt;
      file.droppedNull = true;
      continue;
    }
    if (byte == 0x1A) {
      file.endMark = true;
      return -1;
    }
    return byte;
  }
}

void AddToLine(const OpenTextFile& file, std::string& out, std::size_t lineStart, std::size_t limit,
               const char* bytes, std::size_t size) {
  if (out.size() - lineStart + size > limit) {
    StopRunOnFile("Illegal function call", StopPlace::TextLimit, file.name);
  }
  out.append(bytes, size);
}

// Reads the next line and hands its kept bytes, piece by piece, to
// `keep(bytes, size)`, which says whether to go on: false leaves the rest of
// the line unread.
template <typename Keep>
void ReadLineWith(TextFile& textFile, Keep&& keep) {
  OpenTextFile& file = textFile.open();
  file.lastLineAsWritten = false;
  if (PeekByte(file) < 0)
    StopRunOnFile("Input past end of file", StopPlace::ReadPastEnd, file.name);
  // 00h bytes dropped before the line (by this peek, or by an AtEnd before
  // it) count with the line; the count starts afresh once it has ended.
  struct NextLine {
    OpenTextFile& file;
    ~NextLine() { file.droppedNull = false; }
  } nextLine{file};
  const bool lineFeedEnds = file.lineEnds == LineEnds::CarriageReturnOrLineFeed;
  bool afterLineFeed = false;  // the last byte kept in the line is an LF
  for (;;) {
    if (file.readAt == file.readEnd && (file.endMark || !Refill(file))) return;
    const char* begin = file.buffer.data() + file.readAt;
    const char* end = file.buffer.data() + file.readEnd;
    const char* const stop = SkipLineBytes(begin, end);
    if (stop != begin) {
      const bool goOn = keep(begin, static_cast<std::size_t>(stop - begin));
      file.readAt += static_cast<std::size_t>(stop - begin);
      if (!goOn) return;
      afterLineFeed = false;
      continue;
    }
    switch (static_cast<unsigned char>(*stop)) {
      case 0x00:  // dropped: told as no byte, so that a caller can bound the bytes passed
        ++file.readAt;
        file.droppedNull = true;
        if (!keep(stop, 0)) return;
        break;
      case 0x1A:
        file.endMark = true;
        return;
      case 0x0A:
        ++file.readAt;
        if (lineFeedEnds || !keep("\n", 1)) return;
        afterLineFeed = true;
        break;
      case 0x0D:
        ++file.readAt;
        if (afterLineFeed) {  // a CR right after a kept LF stays in the line
          if (!keep("\r", 1)) return;
          afterLineFeed = false;
          break;
        }
        if (PeekByte(file) == 0x0A) {  // the LF belongs to the line end
          ++file.readAt;
          file.lastLineAsWritten = !file.droppedNull;
        }
        return;
    }
  }
}

// Reads the next line onto the end of `out`; a line over `limit` bytes
// stops the run.
void AppendLine(TextFile& textFile, std::string& out, std::size_t limit) {
  const std::size_t lineStart = out.size();
  ReadLineWith(textFile, [&](const char* bytes, std::size_t size) {
    AddToLine(textFile.open(), out, lineStart, limit, bytes, size);
    return true;
  });
}

// Four facts about 64 bytes, one bit a byte: CR, LF, a byte that a plain
// line never holds (00h, 1Ah), and text (anything but blank, CR and LF).
struct ByteMasks {
  std::uint64_t carriageReturn = 0;
  std::uint64_t lineFeed = 0;
  std::uint64_t special = 0;
  std::uint64_t text = 0;
  int lineFeeds = 0;  // how many LF bits are set
};

constexpr std::size_t kMaskedBytes = 64;

ByteMasks MasksOf(const char* bytes) {
  ByteMasks masks;
#if defined(__SSE2__)
  // Sixteen bytes a step: this runs over every byte of a previous bulletin.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i nul = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(0x1A);
  for (int step = 0; step < 4; ++step) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * step));
    const __m128i isCr = _mm_cmpeq_epi8(chunk, cr);
    const __m128i isLf = _mm_cmpeq_epi8(chunk, lf);
    const __m128i isBlank = _mm_cmpeq_epi8(chunk, blank);
    const __m128i isSpecial = _mm_or_si128(_mm_cmpeq_epi8(chunk, nul), _mm_cmpeq_epi8(chunk, mark));
    const auto bits = [](__m128i set) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(set)));
    };
    const int shift = 16 * step;
    masks.carriageReturn |= bits(isCr) << shift;
    masks.lineFeed |= bits(isLf) << shift;
    masks.special |= bits(isSpecial) << shift;
    masks.text |= (~bits(_mm_or_si128(_mm_or_si128(isCr, isLf), isBlank)) & 0xFFFFu) << shift;
    // Counted here, where a count costs two instructions: a bit count of
    // the mask would be a call without a special instruction set.
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(isLf, _mm_set1_epi8(1)), nul);
    masks.lineFeeds += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#else
  for (std::size_t index = 0; index < kMaskedBytes; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (byte == '\r') masks.carriageReturn |= bit;
    if (byte == '\n') masks.lineFeed |= bit;
    if (byte == 0x00 || byte == 0x1A) masks.special |= bit;
    if (byte != '\r' && byte != '\n' && byte != ' ') masks.text |= bit;
  }
  masks.lineFeeds = std::popcount(masks.lineFeed);
#endif
  return masks;
}

#if defined(CORVANTO_AVX2_SCAN)
// The same facts 32 bytes a step, for processors that have AVX2 (and with
// it a bit count instruction); PassPlainLines picks it when it is there.
[[gnu::target("avx2,popcnt")]] inline ByteMasks MasksOfAvx2(const char* bytes) {
  ByteMasks masks;
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i nul = _mm256_setzero_si256();
  const __m256i mark = _mm256_set1_epi8(0x1A);
  for (int step = 0; step < 2; ++step) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * step));
    const __m256i isCr = _mm256_cmpeq_epi8(chunk, cr);
    const __m256i isLf = _mm256_cmpeq_epi8(chunk, lf);
    const __m256i isBlank = _mm256_cmpeq_epi8(chunk, blank);
    const __m256i isSpecial =
        _mm256_or_si256(_mm256_cmpeq_epi8(chunk, nul), _mm256_cmpeq_epi8(chunk, mark));
    const int shift = 32 * step;
    const auto crBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(isCr));
    const auto lfBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(isLf));
    const auto specialBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(isSpecial));
    const auto blankBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(isBlank));
    masks.carriageReturn |= std::uint64_t{crBits} << shift;
    masks.lineFeed |= std::uint64_t{lfBits} << shift;
    masks.special |= std::uint64_t{specialBits} << shift;
    masks.text |= std::uint64_t{~(crBits | lfBits | blankBits)} << shift;
  }
  masks.lineFeeds = __builtin_popcountll(masks.lineFeed);
  return masks;
}
#endif

// Where PassPlainLinesWith stands while the lines go by, kept here, not in
// the caller's LinesPassed.
struct PlainScan {
  std::size_t lineStart = 0;      // of the line not yet passed, in the buffer
  bool lineHasText = false;       // in the blocks before the one in hand
  std::uint64_t carriedCr = 0;    // the last block ended with a CR
  std::uint64_t carriedText = 0;  // its last two bytes that are text
  std::int64_t count = 0;
  std::size_t lastEnd = 0, endBeforeLast = 0;  // in the buffer; 0: none passed here yet
  bool blankFound = false;
};

// Every LF right after a CR and every CR right before an LF; no 00h or
// 1Ah. A block with an odd byte goes to PassLine from the start of the line
// in hand, one line at a time, until the odd byte is behind.
inline bool IsPlainBlock(const ByteMasks& masks, const PlainScan& scan) {
  return masks.special == 0 && masks.lineFeed == ((masks.carriageReturn << 1) | scan.carriedCr);
}

// A block in which no blank line ends: the lines that end in it are only
// counted.
inline void CountLines(const ByteMasks& masks, std::size_t block, std::size_t firstBit,
                       PlainScan& scan) {
  if (masks.lineFeed == 0) {
    scan.lineHasText = scan.lineHasText || (masks.text >> firstBit) != 0;
    return;
  }
  const int last = 63 - std::countl_zero(masks.lineFeed);
  const std::uint64_t others = masks.lineFeed & ~(std::uint64_t{1} << last);
  scan.count += masks.lineFeeds;
  scan.endBeforeLast =
      others != 0 ? block + static_cast<std::size_t>(64 - std::countl_zero(others)) : scan.lastEnd;
  scan.lastEnd = block + static_cast<std::size_t>(last) + 1;
  scan.lineStart = scan.lastEnd;
  scan.lineHasText = last != 63 && (masks.text >> (last + 1)) != 0;
}

// A block in which a blank line ends: its lines one at a time, up to and
// with the first blank one.
inline void PassLinesToBlank(const ByteMasks& masks, std::size_t block, std::size_t firstBit,
                             PlainScan& scan) {
  std::uint64_t lineFeeds = masks.lineFeed;
  std::size_t lineBit = firstBit;
  while (lineFeeds != 0) {
    const int bit = std::countr_zero(lineFeeds);
    const std::uint64_t lineBits = (bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << bit) - 1) &
                                   (~std::uint64_t{0} << lineBit);
    ++scan.count;
    scan.endBeforeLast = scan.lastEnd;
    scan.lastEnd = block + static_cast<std::size_t>(bit) + 1;
    scan.lineStart = scan.lastEnd;
    lineBit = static_cast<std::size_t>(bit) + 1;
    lineFeeds &= lineFeeds - 1;
    if (!scan.lineHasText && (masks.text & lineBits) == 0) {
      scan.blankFound = true;
      return;
    }
    scan.lineHasText = false;
  }
  if (lineBit < 64) scan.lineHasText = scan.lineHasText || (masks.text >> lineBit) != 0;
}

// What the lines passed leave for the caller, as PassLine would.
inline void HandOver(const PlainScan& scan, OpenTextFile& file, LinesPassed& passed) {
  if (scan.count - passed.count > 1) {
    passed.endBeforeLast = file.bufferStart + static_cast<std::int64_t>(scan.endBeforeLast);
  } else {
    passed.endBeforeLast = passed.lastEnd;
  }
  passed.lastEnd = file.bufferStart + static_cast<std::int64_t>(scan.lastEnd);
  passed.asWrittenBeforeLast = passed.asWritten;  // plain lines are as written
  passed.count = scan.count;
  passed.endedAtBlank = scan.blankFound;
  file.lastLineAsWritten = true;
  file.readAt = scan.lineStart;
}

// The common case of PassToBlankLine: lines that lie whole in the buffer,
// each ending in CR LF, with no 00h, 1Ah, lone CR or lone LF among them; a
// line of that kind is as written. Goes past such lines, 64 bytes at a time,
// up to and with the first blank one, and stops at the first line that is
// not of that kind or not whole in the buffer, for PassLine to take.
template <ByteMasks (*MasksOfBlock)(const char*)>
inline void PassPlainLinesWith(OpenTextFile& file, LinesPassed& passed) {
  if (file.lineEnds != LineEnds::CarriageReturn || file.endMark || file.droppedNull) return;
  const char* const data = file.buffer.data();
  PlainScan scan;
  scan.lineStart = file.readAt;
  scan.count = passed.count;
  for (std::size_t block = file.readAt; file.readEnd - block >= kMaskedBytes;
       block += kMaskedBytes) {
    const ByteMasks masks = MasksOfBlock(data + block);
    if (!IsPlainBlock(masks, scan)) break;
    scan.carriedCr = masks.carriageReturn >> 63;
    // A blank line ends in LF with no text two bytes before it (at the byte
    // before its CR); a line that ends otherwise holds text.
    const std::uint64_t twoBefore = (masks.text << 2) | scan.carriedText;
    scan.carriedText = masks.text >> 62;
    const std::size_t firstBit = scan.lineStart > block ? scan.lineStart - block : 0;
    if ((masks.lineFeed & ~twoBefore) == 0) {
      CountLines(masks, block, firstBit, scan);
      continue;
    }
    PassLinesToBlank(masks, block, firstBit, scan);
    if (scan.blankFound) break;
  }
  if (scan.count != passed.count) HandOver(scan, file, passed);
}

std::int64_t PositionOf(const OpenTextFile& file) {
  return file.bufferStart + static_cast<std::int64_t>(file.readAt);
}

// Takes `count` bytes unread; fewer left: "Input past end of file".
void SkipBytes(OpenTextFile& file, std::int64_t count) {
  while (count > 0) {
    if (file.readAt == file.readEnd && !Refill(file)) {
      StopRunOnFile("Input past end of file", StopPlace::ReadPastEnd, file.name);
    }
    const auto taken = std::min<std::int64_t>(count, file.readEnd - file.readAt);
    file.readAt += static_cast<std::size_t>(taken);
    count -= taken;
  }
}

// Hands the kept bytes of `source` from where the last take ended up to
// `end` to `take`, in at most two pieces, and lets them go; false, handing
// nothing, once keeping has ended.
template <typename Take>
bool TakeKept(OpenTextFile& source, std::int64_t end, const Take& take) {
  if (!source.keeping) return false;
  const auto fromKept =
      static_cast<std::size_t>(std::min<std::int64_t>(end - source.keptFrom, source.kept.size()));
  take(source.kept.data(), fromKept);
  source.kept.erase(0, fromKept);
  source.keptFrom += static_cast<std::int64_t>(fromKept);
  if (source.keptFrom < end) {
    // The rest is still in the buffer: the reading has not gone past it.
    take(source.buffer.data() + (source.keptFrom - source.bufferStart),
         static_cast<std::size_t>(end - source.keptFrom));
    source.keptFrom = end;
  }
  return true;
}

TextFile OpenWith(const Text& name, FileMode mode, LineEnds lineEnds) {
  auto open = std::make_unique<OpenTextFile>();
  open->lineEnds = lineEnds;
  open->name = name.bytes();
  CheckFileCall(CurrentFileServices().Open(name.bytes(), mode, open->handle), StopPlace::OpenFile,
                open->name);
  return TextFile(std::move(open));
}

}  // namespace

TextFile::TextFile() = default;
TextFile::TextFile(std::unique_ptr<OpenTextFile> open) : open_(std::move(open)) {}
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&& other) noexcept {
  // The file held so far is dropped as the destructor drops it: closed, so
  // that on Windows, where a deleted file that is still open stays in its
  // directory until it is closed, it goes when it is deleted.
  if (this != &other) {
    if (open_ && !open_->inMemory) (void)CurrentFileServices().Close(open_->handle);
    open_ = std::move(other.open_);
  }
  return *this;
}

TextFile::~TextFile() {
  // Dropped without CloseFile: nothing pending is written.
  if (open_ && !open_->inMemory) (void)CurrentFileServices().Close(open_->handle);
}

TextFile OpenInput(const Text& name, LineEnds lineEnds) {
  return OpenWith(name, FileMode::Read, lineEnds);
}

void HashBytesRead(TextFile& file, std::uint64_t start) {
  file.open().hashes = 1;
  file.open().readHashes = {start, 0};
}

void HashBytesRead(TextFile& file, std::uint64_t start, std::uint64_t secondStart) {
  file.open().hashes = 2;
  file.open().readHashes = {start, secondStart};
}

std::uint64_t BytesReadHash(const TextFile& file) { return file.open().readHashes[0]; }

std::uint64_t SecondBytesReadHash(const TextFile& file) { return file.open().readHashes[1]; }

TextFile TextFileOfBytes(std::string bytes, LineEnds lineEnds, std::string name) {
  auto open = std::make_unique<OpenTextFile>();
  open->lineEnds = lineEnds;
  open->name = std::move(name);
  open->inMemory = true;
  open->buffer.assign(bytes.begin(), bytes.end());
  open->readEnd = open->buffer.size();
  open->physicalEnd = true;  // every byte is in the buffer: nothing is read
  return TextFile(std::move(open));
}

TextFile OpenOutput(const Text& name) {
  return OpenWith(name, FileMode::Write, LineEnds::CarriageReturn);
}

TextFile CreateUniqueFile(const std::string& directory, const std::string& stem,
                          const std::string& suffix, std::string& name) {
  auto open = std::make_unique<OpenTextFile>();
  CheckFileCall(CurrentFileServices().CreateUnique(directory, stem, suffix, open->handle, name),
                StopPlace::CreateReplacement, directory + stem + "*" + suffix);
  open->name = name;
  return TextFile(std::move(open));
}

std::int64_t FileLength(TextFile& file) {
  SendPending(file.open());
  std::int64_t length = 0;
  CheckFileCall(CurrentFileServices().Length(file.open().handle, length), StopPlace::MeasureFile,
                file.open().name);
  return length;
}

Text ReadLine(TextFile& file) {
  std::string line;
  AppendLine(file, line, Text::kMaxLength);
  return Text(std::move(line));
}

void ReadLongLine(TextFile& file, std::string& line) {
  // Lines read this way are never texts: a bulletin line that the writers
  // made longer than a text can hold is still carried over whole.
  line.clear();
  AppendLine(file, line, std::string::npos);
}

LineRead ReadLineWithin(TextFile& file, std::size_t limit, std::string& line) {
  OpenTextFile& open = file.open();
  line.clear();
  const std::int64_t start = PositionOf(open);
  const auto limitEnd = start + static_cast<std::int64_t>(limit);
  // 00h bytes before the line count too: a run of them is passed no
  // further than the limit.
  for (;;) {
    if (open.endMark || (open.readAt == open.readEnd && !Refill(open))) return LineRead::End;
    if (open.buffer[open.readAt] != '\0') break;
    if (PositionOf(open) >= limitEnd) return LineRead::TooLong;
    ++open.readAt;
    open.droppedNull = true;
  }
  if (PeekByte(open) < 0) return LineRead::End;
  bool within = true;
  ReadLineWith(file, [&](const char* bytes, std::size_t size) {
    // Every byte passed counts, kept or dropped; the rest of a longer line
    // is never read.
    within = PositionOf(open) + static_cast<std::int64_t>(size) <= limitEnd;
    if (within) line.append(bytes, size);
    return within;
  });
  if (within) return LineRead::Line;
  line.clear();
  return LineRead::TooLong;
}

LineSpan PassLine(TextFile& file) {
  OpenTextFile& open = file.open();
  LineSpan span;
  span.start = PositionOf(open);
  span.blank = true;
  ReadLineWith(file, [&](const char* bytes, std::size_t size) {
    for (std::size_t index = 0; span.blank && index < size; ++index) {
      span.blank = bytes[index] == ' ';
    }
    return true;
  });
  span.end = PositionOf(open);
  span.asWritten = open.lastLineAsWritten;
  return span;
}

namespace {

#if defined(CORVANTO_AVX2_SCAN)
// Flattened: the loop and its masks are compiled whole for AVX2.
[[gnu::target("avx2,popcnt"), gnu::flatten]] void PassPlainLinesAvx2(OpenTextFile& file,
                                                                     LinesPassed& passed) {
  PassPlainLinesWith<MasksOfAvx2>(file, passed);
}
#endif

void PassPlainLines(OpenTextFile& file, LinesPassed& passed, ScanWidth width) {
#if defined(CORVANTO_AVX2_SCAN)
  static const bool hasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (hasAvx2 && width == ScanWidth::Widest) return PassPlainLinesAvx2(file, passed);
#else
  (void)width;
#endif
  PassPlainLinesWith<MasksOf>(file, passed);
}

}  // namespace

LinesPassed PassToBlankLine(TextFile& file, ScanWidth width) {
  OpenTextFile& open = file.open();
  LinesPassed passed;
  passed.lastEnd = PositionOf(open);
  do {
    const std::int64_t before = passed.count;
    PassPlainLines(open, passed, width);
    if (passed.endedAtBlank) break;
    // The plain lines may have been the last ones.
    if (passed.count != before && AtEnd(file)) break;
    const LineSpan line = PassLine(file);
    ++passed.count;
    passed.endBeforeLast = passed.lastEnd;
    passed.lastEnd = line.end;
    passed.asWrittenBeforeLast = passed.asWritten;
    passed.asWritten = passed.asWritten && line.asWritten;
    passed.endedAtBlank = line.blank;
  } while (!passed.endedAtBlank && !AtEnd(file));
  return passed;
}

bool AtEnd(TextFile& file) { return PeekByte(file.open()) < 0; }

void CopyBytes(TextFile& from, std::int64_t offset, std::int64_t count, TextFile& to) {
  OpenTextFile& source = from.open();
  OpenTextFile& target = to.open();
  SkipBytes(source, offset - PositionOf(source));
  // What is buffered already goes first; the rest is read straight into the
  // block being written, which goes out whole each time it fills.
  const auto buffered =
      static_cast<std::size_t>(std::min<std::int64_t>(count, source.readEnd - source.readAt));
  Append(target, source.buffer.data() + source.readAt, buffered);
  source.readAt += buffered;
  count -= static_cast<std::int64_t>(buffered);
  std::int64_t direct = 0;
  while (count > 0) {
    std::size_t room = 0;
    char* const at = PendingRoom(target, room);
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(count, room));
    std::size_t got = 0;
    CheckFileCall(CurrentFileServices().Read(source.handle, at, wanted, got), StopPlace::ReadFile,
                  source.name);
    if (got == 0) StopRunOnFile("Input past end of file", StopPlace::ReadPastEnd, source.name);
    target.pendingSize += got;
    count -= static_cast<std::int64_t>(got);
    direct += static_cast<std::int64_t>(got);
    if (target.pendingSize == kTransferSize) SendPending(target);
  }
  if (direct > 0) {
    // The source's next byte is the one after the copy; its buffer is spent.
    source.bufferStart += static_cast<std::int64_t>(source.readEnd) + direct;
    source.readAt = source.readEnd = 0;
  }
}

void KeepBytesRead(TextFile& from, std::int64_t start, std::size_t limit) {
  OpenTextFile& open = from.open();
  open.keeping = true;
  open.keptFrom = start;
  open.kept.clear();
  open.keepLimit = limit;
}

bool CopyKeptBytes(TextFile& from, std::int64_t end, TextFile& to) {
  return TakeKept(from.open(), end,
                  [&](const char* bytes, std::size_t size) { Append(to.open(), bytes, size); });
}

bool TakeKeptBytes(TextFile& from, std::int64_t end, std::string& bytes) {
  bytes.clear();
  return TakeKept(from.open(), end,
                  [&](const char* piece, std::size_t size) { bytes.append(piece, size); });
}

void PassBytesTo(TextFile& file, std::int64_t offset) {
  SkipBytes(file.open(), offset - PositionOf(file.open()));
}

void WriteText(TextFile& file, std::string_view bytes) {
  Append(file.open(), bytes.data(), bytes.size());
}

void WriteLine(TextFile& file, std::string_view bytes) {
  OpenTextFile& open = file.open();
  Append(open, bytes.data(), bytes.size());
  Append(open, "\r\n", 2);
}

void StartFlushToDisk(TextFile& file) {
  SendPending(file.open());
  CheckFileCall(CurrentFileServices().StartFlushToDisk(file.open().handle),
                StopPlace::FlushReplacement, file.open().name);
}

void CloseFile(TextFile& file) {
  SendPending(file.open());
  // The handle is spent once closed, even when the close fails.
  const FileHandle handle = file.open_->handle;
  const std::string name = std::move(file.open_->name);
  const bool inMemory = file.open_->inMemory;
  file.open_.reset();
  if (inMemory) return;
  CheckFileCall(CurrentFileServices().Close(handle), StopPlace::CloseFile, name);
}

void CloseFileToDisk(TextFile& file) {
  SendPending(file.open());
  CheckFileCall(CurrentFileServices().FlushToDisk(file.open().handle), StopPlace::FlushReplacement,
                file.open().name);
  CloseFile(file);
}

void DeleteFile(const Text& name) {
  CheckFileCall(CurrentFileServices().Remove(name.bytes()), StopPlace::DeleteFile, name.view());
}

FileStatus StatusOf(const Text& name) {
  FileStatus status;
  CheckFileCall(CurrentFileServices().Status(name.bytes(), status), StopPlace::ProbeFile,
                name.view());
  return status;
}

}  // namespace corvanto
