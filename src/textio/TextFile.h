#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "textio/Text.h"

namespace corvanto {

/// Which bytes end a line that is read.
enum class LineEnds {
  /// The door's own files: a CR ends the line (an LF right after it is part of
  /// the line end); any other LF is an ordinary byte, and so is a CR that
  /// directly follows such an LF.
  CarriageReturn,
  /// Files that other programs write (the answer file, the door drop file):
  /// as above, and an LF that does not follow a CR ends the line too.
  CarriageReturnOrLineFeed,
};

struct OpenTextFile;  // the open file's handle, buffer and position

/// A file opened by the operations below. The failure stop discards every
/// one that is open. Moving keeps it open;
/// dropping it without CloseFile closes it without writing what is pending.
class TextFile {
 public:
  TextFile();
  explicit TextFile(std::unique_ptr<OpenTextFile> open);
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  ~TextFile();

  OpenTextFile& open() const { return *open_; }
  bool IsOpen() const { return open_ != nullptr; }

 private:
  void Drop() noexcept;
  std::unique_ptr<OpenTextFile> open_;
};

/// Opens an existing file for reading. A missing one: "File not found"
/// ("Path not found" when its directory is missing).
TextFile OpenInput(const Text& name, LineEnds lineEnds = LineEnds::CarriageReturn);
/// Opens a file for writing, created when missing; its earlier content goes.
TextFile OpenOutput(const Text& name);
/// Opens a file for reading and writing, created empty when missing; when
/// that access is refused, tries writing alone, then reading alone.
TextFile OpenReadWrite(const Text& name);

/// The length in bytes (1Ah bytes included) after writing what is pending.
std::int64_t FileLength(TextFile& file);

/// Reads the next line without its line end. 00h bytes are dropped; 1Ah ends
/// the file. Nothing left: "Input past end of file"; a line over 32767
/// bytes: "Illegal function call".
Text ReadLine(TextFile& file);
/// Reads the next line as ReadLine does into `line`, whatever its length.
void ReadLineInto(TextFile& file, std::string& line);
/// Reads past the next line as ReadLine would; true when it is empty or
/// holds blanks alone.
bool SkipLine(TextFile& file);
/// True when the last line read stood in the file as its bytes and CR LF,
/// nothing dropped: copying those bytes gives the line as a full line.
bool LastLineAsWritten(const TextFile& file);
/// How many bytes of the file have been taken so far.
std::int64_t FilePosition(const TextFile& file);
/// Takes `count` bytes unread; fewer left: "Input past end of file".
void SkipBytes(TextFile& file, std::int64_t count);
/// Copies `count` bytes of `from`, from `offset` on, into `to` as they
/// stand: inside the system where it can, else in large blocks. `from` must
/// not have been read past `offset`. Fewer left: "Input past end of file".
void CopyBytes(TextFile& from, std::int64_t offset, std::int64_t count, TextFile& to);
/// True when no byte is left before the end of the file or a 1Ah.
bool AtEnd(TextFile& file);

/// A full line: the bytes, then 0Dh 0Ah.
void WriteLine(TextFile& file, std::string_view bytes);
/// A continued write: the bytes alone.
void WriteText(TextFile& file, std::string_view bytes);

/// Writes what is pending and closes the file. A replacement is also put on
/// the disk and becomes ready to commit.
void CloseFile(TextFile& file);

/// Deletes every file that matches `name`, which may hold the DOS wildcards
/// ? and *; none matching: "File not found".
void DeleteFile(const Text& name);

/// What stands at `name`, without creating anything; a missing directory
/// stops the run with "Path not found".
enum class FileKind { Missing, File, Directory, Other };
FileKind KindOfFile(const Text& name, std::int64_t& length);

/// Closes every open file without writing what is pending (the failure
/// stop calls it).
void DiscardOpenFile();

}  // namespace corvanto
