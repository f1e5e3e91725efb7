#include "textio/TextFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "textio/StopRun.h"

namespace corvanto {

// What an open TextFile holds: its handle, the bytes read and not yet
// taken, and the bytes written and not yet sent.
struct OpenTextFile {
  FileHandle handle;
  LineEnds lineEnds = LineEnds::CarriageReturn;
  std::vector<char> buffer;  // bytes read; readAt to readEnd not yet taken
  std::size_t readAt = 0;
  std::size_t readEnd = 0;
  std::int64_t bufferStart = 0;  // where in the file buffer[0] stood
  bool droppedNull = false;      // a 00h was dropped since the last line began
  bool bufferLooked = false;     // bufferPlain tells about the bytes buffered now
  bool bufferPlain = false;      // the buffer holds no 00h and no 1Ah
  bool lastLineAsWritten = false;
  bool physicalEnd = false;   // the last read gave no byte
  bool endMark = false;       // a 1Ah was met: nothing after it is read
  std::vector<char> pending;  // bytes written and not yet sent: the first pendingSize
  std::size_t pendingSize = 0;
};

namespace {

// Large blocks: a 100 MB bulletin takes some 1600 reads, not millions. A
// file being written goes out in whole blocks from its start, so every write
// but the last begins and ends on a block boundary of the file.
constexpr std::size_t kTransferSize = 64 * 1024;

void SendPending(OpenTextFile& file) {
  if (file.pendingSize == 0) return;
  CheckFileCall(CurrentFileServices().Write(file.handle, file.pending.data(), file.pendingSize),
                StopPlace::WriteFile);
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
      CheckFileCall(CurrentFileServices().Write(file.handle, bytes, whole), StopPlace::WriteFile);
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

// Refills the buffer; false at the physical end of the file.
bool Refill(OpenTextFile& file) {
  if (file.physicalEnd) return false;
  if (file.buffer.size() != kTransferSize) file.buffer.resize(kTransferSize);
  std::size_t got = 0;
  CheckFileCall(CurrentFileServices().Read(file.handle, file.buffer.data(), file.buffer.size(), got),
        StopPlace::ReadFile);
  file.bufferStart += static_cast<std::int64_t>(file.readEnd);
  file.bufferLooked = false;
  file.readAt = 0;
  file.readEnd = got;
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

void AddToLine(std::string& out, std::size_t lineStart, std::size_t limit, const char* bytes,
               std::size_t size) {
  if (out.size() - lineStart + size > limit) {
    StopRun("Illegal function call", StopPlace::TextLimit);
  }
  out.append(bytes, size);
}

// Reads the next line and hands its kept bytes, piece by piece, to
// `keep(bytes, size)`.
template <typename Keep>
void ReadLineWith(TextFile& textFile, Keep&& keep) {
  OpenTextFile& file = textFile.open();
  file.lastLineAsWritten = false;
  if (PeekByte(file) < 0) StopRun("Input past end of file", StopPlace::ReadPastEnd);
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
      keep(begin, static_cast<std::size_t>(stop - begin));
      file.readAt += static_cast<std::size_t>(stop - begin);
      afterLineFeed = false;
      continue;
    }
    switch (static_cast<unsigned char>(*stop)) {
      case 0x00:
        ++file.readAt;
        file.droppedNull = true;
        break;
      case 0x1A:
        file.endMark = true;
        return;
      case 0x0A:
        ++file.readAt;
        if (lineFeedEnds) return;
        keep("\n", 1);
        afterLineFeed = true;
        break;
      case 0x0D:
        ++file.readAt;
        if (afterLineFeed) {  // a CR right after a kept LF stays in the line
          keep("\r", 1);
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
    AddToLine(out, lineStart, limit, bytes, size);
  });
}

// The common case of PassLine, for a line that lies whole in a buffer free
// of 00h and 1Ah: only its CR needs finding. False when the line is not such
// a one; `blank` then is left alone.
bool PassPlainLine(OpenTextFile& file, bool& blank) {
  if (file.lineEnds != LineEnds::CarriageReturn || file.readAt == file.readEnd || file.endMark) {
    return false;
  }
  const char* const data = file.buffer.data();
  if (!file.bufferLooked) {
    file.bufferPlain =
        !std::memchr(data, '\0', file.readEnd) && !std::memchr(data, 0x1A, file.readEnd);
    file.bufferLooked = true;
  }
  if (!file.bufferPlain) return false;
  const char* const begin = data + file.readAt;
  const char* const end = data + file.readEnd;
  const char* lineEnd = static_cast<const char*>(std::memchr(begin, '\r', end - begin));
  // A CR right after an LF of the line is one of its bytes.
  while (lineEnd && lineEnd != begin && lineEnd[-1] == '\n') {
    lineEnd = static_cast<const char*>(std::memchr(lineEnd + 1, '\r', end - lineEnd - 1));
  }
  if (!lineEnd || lineEnd + 1 == end) return false;  // the line goes on past the buffer
  const bool lineFeed = lineEnd[1] == '\n';
  file.lastLineAsWritten = lineFeed && !file.droppedNull;
  file.droppedNull = false;
  blank = true;
  for (const char* at = begin; blank && at != lineEnd; ++at) blank = *at == ' ';
  file.readAt = static_cast<std::size_t>(lineEnd - data) + (lineFeed ? 2 : 1);
  return true;
}

std::int64_t PositionOf(const OpenTextFile& file) {
  return file.bufferStart + static_cast<std::int64_t>(file.readAt);
}

// Takes `count` bytes unread; fewer left: "Input past end of file".
void SkipBytes(OpenTextFile& file, std::int64_t count) {
  while (count > 0) {
    if (file.readAt == file.readEnd && !Refill(file)) {
      StopRun("Input past end of file", StopPlace::ReadPastEnd);
    }
    const auto taken = std::min<std::int64_t>(count, file.readEnd - file.readAt);
    file.readAt += static_cast<std::size_t>(taken);
    count -= taken;
  }
}

TextFile OpenWith(const Text& name, FileMode mode, LineEnds lineEnds) {
  auto open = std::make_unique<OpenTextFile>();
  open->lineEnds = lineEnds;
  CheckFileCall(CurrentFileServices().Open(name.bytes(), mode, open->handle),
                StopPlace::OpenFile);
  return TextFile(std::move(open));
}

}  // namespace

TextFile::TextFile() = default;
TextFile::TextFile(std::unique_ptr<OpenTextFile> open) : open_(std::move(open)) {}
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&&) noexcept = default;

TextFile::~TextFile() {
  // Dropped without CloseFile: nothing pending is written.
  if (open_) (void)CurrentFileServices().Close(open_->handle);
}

TextFile OpenInput(const Text& name, LineEnds lineEnds) {
  return OpenWith(name, FileMode::Read, lineEnds);
}

TextFile OpenOutput(const Text& name) {
  return OpenWith(name, FileMode::Write, LineEnds::CarriageReturn);
}

TextFile CreateUniqueFile(const std::string& directory, const std::string& stem,
                          const std::string& suffix, std::string& name) {
  auto open = std::make_unique<OpenTextFile>();
  CheckFileCall(CurrentFileServices().CreateUnique(directory, stem, suffix, open->handle, name),
                StopPlace::CreateReplacement);
  return TextFile(std::move(open));
}

std::int64_t FileLength(TextFile& file) {
  SendPending(file.open());
  std::int64_t length = 0;
  CheckFileCall(CurrentFileServices().Length(file.open().handle, length), StopPlace::MeasureFile);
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

LineSpan PassLine(TextFile& file) {
  OpenTextFile& open = file.open();
  LineSpan span;
  span.start = PositionOf(open);
  span.blank = true;
  if (!PassPlainLine(open, span.blank)) {
    ReadLineWith(file, [&](const char* bytes, std::size_t size) {
      for (std::size_t index = 0; span.blank && index < size; ++index) {
        span.blank = bytes[index] == ' ';
      }
    });
  }
  span.end = PositionOf(open);
  span.asWritten = open.lastLineAsWritten;
  return span;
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
    CheckFileCall(CurrentFileServices().Read(source.handle, at, wanted, got), StopPlace::ReadFile);
    if (got == 0) StopRun("Input past end of file", StopPlace::ReadPastEnd);
    target.pendingSize += got;
    count -= static_cast<std::int64_t>(got);
    direct += static_cast<std::int64_t>(got);
    if (target.pendingSize == kTransferSize) SendPending(target);
  }
  if (direct > 0) {
    // The source's next byte is the one after the copy; its buffer is spent.
    source.bufferStart += static_cast<std::int64_t>(source.readEnd) + direct;
    source.readAt = source.readEnd = 0;
    source.bufferLooked = false;
  }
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
                StopPlace::FlushReplacement);
}

void CloseFile(TextFile& file) {
  SendPending(file.open());
  // The handle is spent once closed, even when the close fails.
  const FileHandle handle = file.open_->handle;
  file.open_.reset();
  CheckFileCall(CurrentFileServices().Close(handle), StopPlace::CloseFile);
}

void CloseFileToDisk(TextFile& file) {
  SendPending(file.open());
  CheckFileCall(CurrentFileServices().FlushToDisk(file.open().handle),
                StopPlace::FlushReplacement);
  CloseFile(file);
}

void DeleteFile(const Text& name) {
  CheckFileCall(CurrentFileServices().Remove(name.bytes()), StopPlace::DeleteFile);
}

FileStatus StatusOf(const Text& name) {
  FileStatus status;
  CheckFileCall(CurrentFileServices().Status(name.bytes(), status), StopPlace::ProbeFile);
  return status;
}

}  // namespace corvanto
