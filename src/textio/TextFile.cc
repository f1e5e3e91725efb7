#include "textio/TextFile.h"

#include <array>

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

std::string_view TextLines::Line(std::size_t number) const {
  const std::size_t start = number == 1 ? 0 : ends_[number - 2];
  return std::string_view(bytes_).substr(start, ends_[number - 1] - start);
}

void TextLines::Add(std::string_view line) {
  bytes_.append(line);
  ends_.push_back(bytes_.size());
}

void TextLines::Reserve(std::size_t bytes) { bytes_.reserve(bytes); }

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
  ReadLineOnto(file, lines.bytes_, std::string::npos);
  lines.ends_.push_back(lines.bytes_.size());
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
