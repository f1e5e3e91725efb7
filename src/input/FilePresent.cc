#include "input/FilePresent.h"

#include <cstdint>

#include "door/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {

bool FilePresent(const Text& name) {
  std::int64_t length = 0;
  switch (KindOfFile(name, length)) {
    case FileKind::Missing:
      return false;
    case FileKind::File:
      break;
    case FileKind::Directory:
    case FileKind::Other:
      // Neither can be read as a text file: a directory cannot be opened as
      // one, and a pipe or a device would leave the run waiting on its open.
      StopRun("Path/File access error", StopPlace::ProbeFile);
  }
  // A host that leaves a file of 0 or 1 byte meant nothing by it; taking it
  // away keeps the next run from meeting it again.
  if (length > 1) return true;
  DeleteFile(name);
  return false;
}

}  // namespace corvanto
