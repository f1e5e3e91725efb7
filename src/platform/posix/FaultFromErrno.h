#pragma once

#include <string>

#include "platform/Files.h"

namespace corvanto {

/// The fault that `error` (an errno value) stands for when a call on `path`
/// failed: ENOENT is a missing file when the path's directory exists and a
/// missing directory otherwise.
FileFault FaultFromErrno(int error, const std::string& path);
/// The fault that `error` stands for when a call on an open file failed,
/// where no path is involved.
FileFault FaultFromErrno(int error);

/// The path of this system that the DOS name `name` stands for, as the file
/// services find it ("\" as "/", each existing part under its own case).
FileFault HostPath(const std::string& name, std::string& path);

}  // namespace corvanto
