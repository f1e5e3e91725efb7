#include "textio/TextFile.h"

#include <array>
#include <cstring>

#include "door/StopRun.h"
#include "textio/OpenTextFile.h"

namespace corvanto {
namespace {

// Large blocks: a 100 MB bulletin takes some 1600 reads, not millions.
constexpr std::size_t kTransferSize = 64 * 1024;

OpenTextFile* theOpenFile = nullptr;  // at most one file is open at a time

[[noreturn]] void StopOnFault(FileFault fault, StopPlace place) {
  StopRun(FileFaultMessage(fault), place);
}

void Check(FileFault fault, StopPlace place) {
  if (fault != FileFault::None) StopOnFault(fault, place);
}

// The bytes that end a run of ordinary line bytes.
constexpr std::array<bool, 256> kSpecialBytes = [] {
  std::array<bool, 256> special{};
  special[0x00] = special[0x0A] = special[0x0D] = special[0x1A] = true;
  return special;
}();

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
      continue;
    }
    if (byte == 0x1A) {
      file.endMark = true;
      return -1;
    }
    return byte;
  }
}

// The first 00h, LF or CR at or after `at`, or `end`. Eight bytes at a time:
// the three all lie below 0Eh, and a word without a byte below 0Eh holds none.
const char* SkipLineBytes(const char* at, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (;;) {
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if (((word - kOnes * 0x0E) & ~word & kHighBits) != 0) break;
      at += 8;
    }
    const char* const stop = end - at >= 8 ? at + 8 : end;
    for (; at != stop; ++at) {
      if (*at == '\0' || *at == '\n' || *at == '\r') return at;
    }
    if (at == end) return at;
  }
}

void AddToLine(std::string& out, std::size_t lineStart, std::size_t limit, const char* bytes,
               std::size_t size) {
  if (out.size() - lineStart + size > limit) {
    StopRun("Illegal function call", StopPlace::TextLimit);
  }
  out.append(bytes, size);
}

// Reads the next line onto the end of `out`; a line over `limit` bytes
// stops the run.
void ReadLineOnto(TextFile& textFile, std::string& out, std::size_t limit) {
  OpenTextFile& file = textFile.open();
  if (PeekByte(file) < 0) StopRun("Input past end of file", StopPlace::ReadPastEnd);
  const std::size_t lineStart = out.size();
  const bool lineFeedEnds = file.lineEnds == LineEnds::CarriageReturnOrLineFeed;
  bool afterLineFeed = false;  // the last byte kept in the line is an LF
  for (;;) {
    if (file.readAt == file.readEnd && (file.endMark || !Refill(file))) return;
    const char* begin = file.buffer.data() + file.readAt;
    const char* end = file.buffer.data() + file.readEnd;
    const char* stop = begin;
    while (stop != end && !kSpecialBytes[static_cast<unsigned char>(*stop)]) ++stop;
    if (stop != begin) {
      AddToLine(out, lineStart, limit, begin, static_cast<std::size_t>(stop - begin));
      file.readAt += static_cast<std::size_t>(stop - begin);
      afterLineFeed = false;
      continue;
    }
    switch (static_cast<unsigned char>(*stop)) {
      case 0x00:
        ++file.readAt;
        break;
      case 0x1A:
        file.endMark = true;
        return;
      case 0x0A:
        ++file.readAt;
        if (lineFeedEnds) return;
        AddToLine(out, lineStart, limit, "\n", 1);
        afterLineFeed = true;
        break;
      case 0x0D:
        ++file.readAt;
        if (afterLineFeed) {  // a CR right after a kept LF stays in the line
          AddToLine(out, lineStart, limit, "\r", 1);
          afterLineFeed = false;
          break;
        }
        if (PeekByte(file) == 0x0A) ++file.readAt;  // the LF belongs to the line end
        return;
    }
  }
}

TextFile OpenWith(const Text& name, FileMode mode, LineEnds lineEnds) {
  auto open = std::make_unique<OpenTextFile>();
  open->lineEnds = lineEnds;
  Check(CurrentFileServices().Open(name.bytes(), mode, open->handle), StopPlace::OpenFile);
  return AdoptOpenFile(std::move(open));
}

}  // namespace

TextFile AdoptOpenFile(std::unique_ptr<OpenTextFile> open) {
  theOpenFile = open.get();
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
  if (theOpenFile == open_.get()) theOpenFile = nullptr;
  open_.reset();
}

TextLines::TextLines(TextLines&& other) noexcept { *this = std::move(other); }

TextLines& TextLines::operator=(TextLines&& other) noexcept {
  if (this != &other) {
    Release();
    spans_ = std::move(other.spans_);
    followedByCrLf_ = std::move(other.followedByCrLf_);
    mapped_ = other.mapped_;
    other.mapped_ = MappedBytes();
    block_ = std::move(other.block_);
    added_ = std::move(other.added_);
  }
  return *this;
}

TextLines::~TextLines() { Release(); }

void TextLines::Release() noexcept {
  if (mapped_.release) mapped_.release(mapped_);
  mapped_ = MappedBytes();
}

void TextLines::Add(std::string_view line) {
  const std::string& kept = added_.emplace_back(line);
  spans_.push_back(Span{kept.data(), kept.size()});
  followedByCrLf_.push_back(false);
}

void TextLines::AddLinesOf(char* begin, char* end, bool lineFeedEnds) {
  if (void* mark = std::memchr(begin, 0x1A, static_cast<std::size_t>(end - begin))) {
    end = static_cast<char*>(mark);  // nothing after the end mark is read
  }
  char* at = begin;
  for (;;) {
    while (at != end && *at == '\0') ++at;
    if (at == end) return;
    char* const lineStart = at;
    char* kept = at;  // where the line's next byte goes: behind `at` once a 00h is dropped
    bool afterLineFeed = false;
    bool crLf = false;
    for (;;) {
      char* const run = at;
      at = const_cast<char*>(SkipLineBytes(at, end));
      if (at != run) {
        if (kept != run) std::memmove(kept, run, static_cast<std::size_t>(at - run));
        kept += at - run;
        afterLineFeed = false;
      }
      if (at == end) break;
      const char byte = *at++;
      if (byte == '\0') continue;
      if (byte == '\n') {
        if (lineFeedEnds) break;
        if (kept != at - 1) *kept = byte;  // never write a page that need not change
        ++kept;
        afterLineFeed = true;
        continue;
      }
      if (afterLineFeed) {  // a CR right after a kept LF stays in the line
        if (kept != at - 1) *kept = byte;
        ++kept;
        afterLineFeed = false;
        continue;
      }
      char* next = at;
      while (next != end && *next == '\0') ++next;
      if (next != end && *next == '\n') {
        crLf = next == at && kept == at - 1;  // CR LF right after the line's own bytes
        at = next + 1;
      }
      break;
    }
    spans_.push_back(Span{lineStart, static_cast<std::size_t>(kept - lineStart)});
    followedByCrLf_.push_back(crLf);
  }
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

void AppendLine(TextFile& file, TextLines& lines) {
  // Lines kept as lines are never texts: a bulletin line that the writers
  // made longer than a text can hold is still carried over whole.
  std::string line;
  ReadLineOnto(file, line, std::string::npos);
  lines.Add(line);
}

void ReadRemainingLines(TextFile& file, TextLines& lines) {
  lines = TextLines();
  OpenTextFile& open = file.open();
  const bool untouched = open.readEnd == 0 && !open.physicalEnd && !open.endMark;
  if (!untouched) {
    do {
      AppendLine(file, lines);
    } while (!AtEnd(file));
    return;
  }
  FileServices& files = CurrentFileServices();
  std::int64_t length = 0;
  Check(files.Length(open.handle, length), StopPlace::MeasureFile);
  const auto size = static_cast<std::size_t>(length);
  char* begin = nullptr;
  std::size_t got = 0;
  MappedBytes mapped;
  if (size > 0 && files.MapPrivate(open.handle, size, mapped) == FileFault::None) {
    lines.mapped_ = mapped;
    begin = mapped.data;
    got = size;
  } else if (size > 0) {
    // No mapping here: the file is read whole instead, in the same one block.
    lines.block_.reset(new char[size]);
    begin = lines.block_.get();
    for (std::size_t count = 1; got < size && count > 0; got += count) {
      Check(files.Read(open.handle, begin + got, size - got, count), StopPlace::ReadFile);
    }
  }
  open.physicalEnd = true;  // the file is used up: AtEnd is true from now on
  if (got > 0)
    lines.AddLinesOf(begin, begin + got, open.lineEnds == LineEnds::CarriageReturnOrLineFeed);
  if (lines.Count() == 0) StopRun("Input past end of file", StopPlace::ReadPastEnd);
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

void WriteLines(TextFile& file, const TextLines& lines, std::size_t first, std::size_t end) {
  OpenTextFile& open = file.open();
  for (std::size_t number = first; number < end;) {
    // A run of lines that follow each other in their block with CR LF after
    // each goes out as it stands there.
    const TextLines::Span& start = lines.spans_[number - 1];
    const char* runEnd = start.data + start.size;
    std::size_t last = number;
    while (last + 1 < end && lines.followedByCrLf_[last - 1] &&
           lines.spans_[last].data == runEnd + 2) {
      const TextLines::Span& next = lines.spans_[last];
      runEnd = next.data + next.size;
      ++last;
    }
    const bool crLfAfter = lines.followedByCrLf_[last - 1];
    const std::string_view run(start.data,
                               static_cast<std::size_t>(runEnd - start.data) + (crLfAfter ? 2 : 0));
    if (open.pending.size() + run.size() < kTransferSize) {
      open.pending.append(run);
    } else {
      SendPending(open);
      Check(CurrentFileServices().Write(open.handle, run.data(), run.size()), StopPlace::WriteFile);
    }
    if (!crLfAfter) WriteText(file, "\r\n");
    number = last + 1;
  }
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
  if (theOpenFile == &open) theOpenFile = nullptr;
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
  if (!theOpenFile) return;
  OpenTextFile& open = *theOpenFile;
  theOpenFile = nullptr;
  open.pending.clear();
  if (open.handle.value >= 0) {
    (void)CurrentFileServices().Close(open.handle);
    open.handle.value = -1;
  }
}

}  // namespace corvanto
