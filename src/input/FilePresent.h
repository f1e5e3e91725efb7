#pragma once

#include "textio/Text.h"

namespace corvanto {

/// True when `name` is a file longer than 1 byte. Looks without creating: a
/// missing file is simply absent. A file of 0 or 1 byte is deleted and is
/// absent. A missing directory stops the run with "Path not found", and a
/// directory of that name with "Path/File access error".
bool FilePresent(const Text& name);

}  // namespace corvanto
