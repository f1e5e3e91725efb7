#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "textio/TextFile.h"

namespace corvanto {

/// What an open TextFile holds. Shared by the text file and replacement
/// operations; nothing outside textio uses it.
struct OpenTextFile {
  FileHandle handle;
  LineEnds lineEnds = LineEnds::CarriageReturn;
  std::vector<char> buffer;  // bytes read and not yet taken
  std::size_t readAt = 0;
  std::size_t readEnd = 0;
  std::int64_t bufferStart = 0;  // where in the file buffer[0] stood
  bool droppedNull = false;      // a 00h was dropped since the last line began
  bool bufferLooked = false;     // bufferPlain tells about the bytes buffered now
  bool bufferPlain = false;      // the buffer holds no 00h and no 1Ah
  bool lastLineAsWritten = false;
  bool physicalEnd = false;  // the last read gave no byte
  bool endMark = false;      // a 1Ah was met: nothing after it is read
  std::string pending;       // bytes written and not yet sent
  bool replacement = false;  // closing puts it on the disk and readies it
  std::size_t replacementIndex = 0;
};

/// Registers `open` among the open files of the run and wraps it.
TextFile AdoptOpenFile(std::unique_ptr<OpenTextFile> open);

/// Tells the replacements that replacement `index` was closed complete.
void MarkReplacementReady(std::size_t index);

}  // namespace corvanto
