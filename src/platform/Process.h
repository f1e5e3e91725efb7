#pragma once

#include <string>

namespace corvanto {

/// Sends pending standard output and ends the process with `status`.
[[noreturn]] void EndProcess(int status);

/// This process's id, as the system's process list shows it.
long ProcessId();

/// Sets the environment variable `name` to `value` for this process and the
/// programs it starts later.
void SetEnvironmentValue(const std::string& name, const std::string& value);

}  // namespace corvanto
