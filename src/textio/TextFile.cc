#include "textio/TextFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "door/StopRun.h"
#include "textio/OpenTextFile.h"

namespace corvanto {
namespace {

// Large blocks: a 100 MB bulletin takes some 1600 reads, not millions.
constexpr std::size_t kTransferSize = 64 * 1024;

// The files open now: a bulletin's replacement and the old bulletin that it
// copies from, at most.
std::vector<OpenTextFile*> openFiles;

void Forget(const OpenTextFile* open) { std::erase(openFiles, open); }

[[noreturn]] void StopOnFault(FileFault fault, StopPlace place) {
  StopRun(FileFaultMessage(fault), place);
}

void Check(FileFault fault, StopPlace place) {
  if (fault != FileFault::None) StopOnFault(fault, place);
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

void SendPending(OpenTextFile& file) {
  if (file.pending.empty()) return;
  Check(CurrentFileServices().Write(file.handle, file.pending.data(), file.pending.size()),
        StopPlace::WriteFile);
  file.pending.clear();
}

// Refills the buffer; false at the physical end of the file.
bool Refill(OpenTextFile& file) {
  if (file.physicalEnd) return false;
  if (file.buffer.size() != kTransferSize) file.buffer.resize(kTransferSize);
  std::size_t got = 0;
  Check(CurrentFileServices().Read(file.handle, file.buffer.data(), file.buffer.size(), got),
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
void ReadLineOnto(TextFile& textFile, std::string& out, std::size_t limit) {
  const std::size_t lineStart = out.size();
  ReadLineWith(textFile, [&](const char* bytes, std::size_t size) {
    AddToLine(out, lineStart, limit, bytes, size);
  });
}

TextFile OpenWith(const Text& name, FileMode mode, LineEnds lineEnds) {
  auto open = std::make_unique<OpenTextFile>();
  open->lineEnds = lineEnds;
  Check(CurrentFileServices().Open(name.bytes(), mode, open->handle), StopPlace::OpenFile);
  return AdoptOpenFile(std::move(open));
}

}  // namespace

TextFile AdoptOpenFile(std::unique_ptr<OpenTextFile> open) {
  openFiles.push_back(open.get());
  return TextFile(std::move(open));
}

TextFile::TextFile() = default;
TextFile::TextFile(std::unique_ptr<OpenTextFile> open) : open_(std::move(open)) {}
TextFile::TextFile(TextFile&&) noexcept = default;

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    Drop();
    open_ = std::move(other.open_);
  }
  return *this;
}

TextFile::~TextFile() { Drop(); }

void TextFile::Drop() noexcept {
  if (!open_) return;
  // Dropped without CloseFile: nothing pending is written.
  if (open_->handle.value >= 0) (void)CurrentFileServices().Close(open_->handle);
  Forget(open_.get());
  open_.reset();
}

TextFile OpenInput(const Text& name, LineEnds lineEnds) {
  return OpenWith(name, FileMode::Read, lineEnds);
}

TextFile OpenOutput(const Text& name) {
  return OpenWith(name, FileMode::Write, LineEnds::CarriageReturn);
}

TextFile OpenReadWrite(const Text& name) {
  auto open = std::make_unique<OpenTextFile>();
  FileServices& files = CurrentFileServices();
  FileFault fault = files.Open(name.bytes(), FileMode::ReadWrite, open->handle);
  // A read-only file still opens, for the access it allows.
  for (FileMode fallback : {FileMode::Write, FileMode::Read}) {
    if (fault != FileFault::AccessError && fault != FileFault::PermissionDenied) break;
    fault = files.Open(name.bytes(), fallback, open->handle);
  }
  Check(fault, StopPlace::OpenFile);
  return AdoptOpenFile(std::move(open));
}

std::int64_t FileLength(TextFile& file) {
  SendPending(file.open());
  std::int64_t length = 0;
  Check(CurrentFileServices().Length(file.open().handle, length), StopPlace::MeasureFile);
  return length;
}

Text ReadLine(TextFile& file) {
  std::string line;
  ReadLineOnto(file, line, Text::kMaxLength);
  return Text(std::move(line));
}

void ReadLineInto(TextFile& file, std::string& line) {
  // Lines read this way are never texts: a bulletin line that the writers
  // made longer than a text can hold is still carried over whole.
  line.clear();
  ReadLineOnto(file, line, std::string::npos);
}

// The common case of SkipLine, for a line that lies whole in a buffer free of
// 00h and 1Ah: only its CR needs finding. False when the line is not such a
// one; `blank` then is left alone.
bool SkipPlainLine(OpenTextFile& file, bool& blank) {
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

bool SkipLine(TextFile& file) {
  bool blank = true;
  if (SkipPlainLine(file.open(), blank)) return blank;
  ReadLineWith(file, [&](const char* bytes, std::size_t size) {
    for (std::size_t index = 0; blank && index < size; ++index) blank = bytes[index] == ' ';
  });
  return blank;
}

bool LastLineAsWritten(const TextFile& file) { return file.open().lastLineAsWritten; }

std::int64_t FilePosition(const TextFile& file) {
  const OpenTextFile& open = file.open();
  return open.bufferStart + static_cast<std::int64_t>(open.readAt);
}

void SkipBytes(TextFile& file, std::int64_t count) {
  OpenTextFile& open = file.open();
  while (count > 0) {
    if (open.readAt == open.readEnd && !Refill(open)) {
      StopRun("Input past end of file", StopPlace::ReadPastEnd);
    }
    const auto taken = std::min<std::int64_t>(count, open.readEnd - open.readAt);
    open.readAt += static_cast<std::size_t>(taken);
    count -= taken;
  }
}

void CopyBytes(TextFile& from, std::int64_t offset, std::int64_t count, TextFile& to) {
  OpenTextFile& source = from.open();
  OpenTextFile& target = to.open();
  if (source.bufferStart == 0 && source.readEnd == 0 && count > 0) {
    // Nothing of `from` is buffered yet: the system may copy the bytes from
    // file to file itself, without bringing them here at all.
    SendPending(target);
    std::int64_t copied = 0;
    Check(CurrentFileServices().CopyRange(source.handle, offset, count, target.handle, copied),
          StopPlace::WriteFile);
    if (copied == count) return;
    if (copied > 0) StopRun("Input past end of file", StopPlace::ReadPastEnd);
  }
  SkipBytes(from, offset - FilePosition(from));
  while (count > 0) {
    if (source.readAt == source.readEnd && !Refill(source)) {
      StopRun("Input past end of file", StopPlace::ReadPastEnd);
    }
    const auto taken =
        static_cast<std::size_t>(std::min<std::int64_t>(count, source.readEnd - source.readAt));
    const char* const bytes = source.buffer.data() + source.readAt;
    // A whole block goes out as it came in; a part joins what is pending.
    if (target.pending.empty() && taken == kTransferSize) {
      Check(CurrentFileServices().Write(target.handle, bytes, taken), StopPlace::WriteFile);
    } else {
      WriteText(to, std::string_view(bytes, taken));
    }
    source.readAt += taken;
    count -= static_cast<std::int64_t>(taken);
  }
}

bool AtEnd(TextFile& file) { return PeekByte(file.open()) < 0; }

void WriteText(TextFile& file, std::string_view bytes) {
  OpenTextFile& open = file.open();
  open.pending.append(bytes);
  if (open.pending.size() >= kTransferSize) SendPending(open);
}

void WriteLine(TextFile& file, std::string_view bytes) {
  OpenTextFile& open = file.open();
  open.pending.append(bytes);
  open.pending.append("\r\n", 2);
  if (open.pending.size() >= kTransferSize) SendPending(open);
}

void CloseFile(TextFile& file) {
  OpenTextFile& open = file.open();
  SendPending(open);
  FileServices& files = CurrentFileServices();
  if (open.replacement) Check(files.FlushToDisk(open.handle), StopPlace::FlushReplacement);
  const FileHandle handle = open.handle;
  open.handle.value = -1;
  Check(files.Close(handle), StopPlace::CloseFile);
  if (open.replacement) MarkReplacementReady(open.replacementIndex);
  Forget(&open);
  file = TextFile();
}

void DeleteFile(const Text& name) {
  Check(CurrentFileServices().Remove(name.bytes()), StopPlace::DeleteFile);
}

FileKind KindOfFile(const Text& name, std::int64_t& length) {
  FileStatus status;
  Check(CurrentFileServices().Status(name.bytes(), status), StopPlace::ProbeFile);
  length = status.length;
  switch (status.kind) {
    case EntryKind::Missing:
      return FileKind::Missing;
    case EntryKind::File:
      return FileKind::File;
    case EntryKind::Directory:
      return FileKind::Directory;
    case EntryKind::Other:
      return FileKind::Other;
  }
  return FileKind::Other;
}

void DiscardOpenFile() {
  for (OpenTextFile* open : openFiles) {
    open->pending.clear();
    if (open->handle.value >= 0) {
      (void)CurrentFileServices().Close(open->handle);
      open->handle.value = -1;
    }
  }
  openFiles.clear();
}

}  // namespace corvanto
