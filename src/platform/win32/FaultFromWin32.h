#pragma once

#include "platform/Files.h"

namespace corvanto {

/// The fault that `error` (a GetLastError value, a DWORD) stands for: a
/// missing file is ERROR_FILE_NOT_FOUND, a missing directory
/// ERROR_PATH_NOT_FOUND; an error of no other row is a device I/O error.
FileFault FaultFromWin32(unsigned long error);

}  // namespace corvanto
