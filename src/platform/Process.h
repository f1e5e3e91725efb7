#pragma once

namespace corvanto {

/// Sends pending standard output and ends the process with `status`.
[[noreturn]] void EndProcess(int status);

}  // namespace corvanto
