#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Files.h"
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

struct OpenTextFile;  // the open file's handle, buffers and position

/// A file opened by the operations below. Moving keeps it open; dropping it
/// without CloseFile closes it without writing what is pending.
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
  friend void CloseFile(TextFile& file);
  std::unique_ptr<OpenTextFile> open_;
};

/// Opens an existing file for reading. A missing one: "File not found"
/// ("Path not found" when its directory is missing).
TextFile OpenInput(const Text& name, LineEnds lineEnds = LineEnds::CarriageReturn);
/// From now on, every byte that `file` reads from the system (a block at a
/// time, before anything is dropped) goes into a 64-bit FNV-1a hash that
/// starts at `start`; call it before the first read.
void HashBytesRead(TextFile& file, std::uint64_t start);
/// As above, with a second hash beside it that starts at `secondStart`.
void HashBytesRead(TextFile& file, std::uint64_t start, std::uint64_t secondStart);
/// That hash of the bytes read so far.
std::uint64_t BytesReadHash(const TextFile& file);
/// The second hash of the bytes read so far.
std::uint64_t SecondBytesReadHash(const TextFile& file);

/// A file whose bytes are `bytes`, read as a file of them is read but from
/// memory: no file call is made for it, and none can fail. For bytes read
/// whole through another open; `name` is what a failure stop names.
TextFile TextFileOfBytes(std::string bytes, LineEnds lineEnds, std::string name);

/// Opens a file for writing, created when missing; its earlier content goes.
TextFile OpenOutput(const Text& name);
/// Creates a new file for writing in `directory` (a DOS directory ending
/// with "\"), named `stem` + an unpredictable tail + `suffix`, never opening
/// a file or link that stands there already; `name` is its DOS name.
TextFile CreateUniqueFile(const std::string& directory, const std::string& stem,
                          const std::string& suffix, std::string& name);

/// The length in bytes (1Ah bytes included) after writing what is pending.
std::int64_t FileLength(TextFile& file);

/// Reads the next line without its line end. 00h bytes are dropped; 1Ah ends
/// the file. Nothing left: "Input past end of file"; a line over 32767
/// bytes: "Illegal function call".
Text ReadLine(TextFile& file);
/// Reads the next line as ReadLine does into `line`, whatever its length.
void ReadLongLine(TextFile& file, std::string& line);
/// What ReadLineWithin found.
enum class LineRead {
  Line,     // a whole line
  TooLong,  // more than the limit before its end
  End,      // nothing left before the end of the file
};
/// Reads the next line as ReadLine does into `line` when it takes at most
/// `limit` bytes of the file (00h bytes dropped before and in it counted),
/// line end aside. A longer one gives TooLong, with `line` empty and the
/// rest of it left unread, however long it is; nothing left gives End.
LineRead ReadLineWithin(TextFile& file, std::size_t limit, std::string& line);

/// Where a line that PassLine went past stood in the file, and what it held.
struct LineSpan {
  std::int64_t start = 0;  // its first byte (00h bytes dropped before it included)
  std::int64_t end = 0;    // just after its line end
  bool blank = false;      // empty, or blanks (20h) alone
  bool asWritten = false;  // its bytes then CR LF, nothing dropped: copying them gives the line
};
/// Goes past the next line as ReadLine would read it, whatever its length,
/// and tells where it stood. Nothing left: "Input past end of file".
LineSpan PassLine(TextFile& file);

/// What PassToBlankLine went past.
struct LinesPassed {
  std::int64_t count = 0;           // lines passed
  bool endedAtBlank = false;        // the last of them is blank
  std::int64_t lastEnd = 0;         // just after the line end of the last line passed
  std::int64_t endBeforeLast = 0;   // of the line before it (where the first began, for one)
  bool asWritten = true;            // every line passed as PassLine tells it
  bool asWrittenBeforeLast = true;  // every one but the last
};
/// How many bytes a scan for line ends looks at in one step: as many as the
/// processor can (32 where it has AVX2), or 16 even where it could take 32,
/// which tests ask for so that both ways are tried.
enum class ScanWidth { Widest, SixteenBytes };

/// Goes past lines as PassLine would, one after the other, up to and with
/// the first blank one, or to the end of the file; at least one line.
/// Nothing left: "Input past end of file".
LinesPassed PassToBlankLine(TextFile& file, ScanWidth width = ScanWidth::Widest);

/// True when no byte is left before the end of the file or a 1Ah.
bool AtEnd(TextFile& file);

/// Copies the `count` bytes of `from` that start at `offset` into `to`, as
/// they stand. `from` must not have been read past `offset`. Fewer left:
/// "Input past end of file".
void CopyBytes(TextFile& from, std::int64_t offset, std::int64_t count, TextFile& to);

/// From now on, the bytes that `from` reads at and after `start` are kept
/// when its buffer moves on, so that CopyKeptBytes can copy them without
/// reading them again; once more than `limit` of them wait, keeping ends.
void KeepBytesRead(TextFile& from, std::int64_t start, std::size_t limit);
/// Copies into `to` the kept bytes of `from` from where the last copy ended
/// (or `start`) up to `end`, which `from` must have read. False, copying
/// nothing, once keeping has ended.
bool CopyKeptBytes(TextFile& from, std::int64_t end, TextFile& to);
/// The same into `bytes`, which it replaces.
bool TakeKeptBytes(TextFile& from, std::int64_t end, std::string& bytes);
/// Goes on to `offset` without reading lines; `from` must not have been read
/// past it. Fewer bytes left: "Input past end of file".
void PassBytesTo(TextFile& file, std::int64_t offset);

/// A full line: the bytes, then 0Dh 0Ah.
void WriteLine(TextFile& file, std::string_view bytes);
/// A continued write: the bytes alone.
void WriteText(TextFile& file, std::string_view bytes);
/// Writes what is pending and asks the system to start putting the file on
/// the disk, without waiting (where the system has no such request, nothing
/// more happens).
void StartFlushToDisk(TextFile& file);

/// Writes what is pending and closes the file.
void CloseFile(TextFile& file);
/// Writes what is pending, puts the file's bytes on the disk and closes it.
void CloseFileToDisk(TextFile& file);

/// Deletes every file that matches `name`, which may hold the DOS wildcards
/// ? and *; none matching: "File not found".
void DeleteFile(const Text& name);

/// What stands at `name`, without creating anything; a missing directory
/// stops the run with "Path not found".
FileStatus StatusOf(const Text& name);

}  // namespace corvanto
