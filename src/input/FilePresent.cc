#include "input/FilePresent.h"

#include <cstdint>

#include "textio/StopRun.h"
#include "textio/TextFile.h"

namespace corvanto {

bool FilePresent(const Text& name) {
  const FileStatus status = StatusOf(name);
  switch (status.kind) {
    case EntryKind::Missing:
      return false;
    case EntryKind::File:
      break;
    case EntryKind::Directory:
    case EntryKind::Other:
    case EntryKind::Link:
      // Neither can be read as a text file: a directory cannot be opened as
      // one, and a pipe or a device would leave the run waiting on its open.
      StopRunOnFile("Path/File access error", StopPlace::ProbeFile, name.view());
  }
  // A host that leaves a file of 0 or 1 byte meant nothing by it; taking it
  // away keeps the next run from meeting it again.
  if (status.length > 1) return true;
  DeleteFile(name);
  return false;
}

}  // namespace corvanto
