#pragma once

namespace corvanto {

/// Sends pending standard output and ends the process with `status`.
[[noreturn]] void EndProcess(int status);

/// This process's id, as the system's process list shows it.
long ProcessId();

}  // namespace corvanto
