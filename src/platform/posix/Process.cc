/*
 * Thin POSIX wrappers for ending the process, its id and its environment.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/Console.h"

namespace corvanto {

void EndProcess(int status) {
  // _Exit runs no exit handlers, so this must come first.
  FlushStandardOutput();
  std::_Exit(status);
}

long ProcessId() { return static_cast<long>(::getpid()); }

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  (void)::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace corvanto
