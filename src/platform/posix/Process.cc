#include "platform/Process.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/Console.h"

namespace corvanto {

void EndProcess(int status) {
  FlushStandardOutput();
  std::_Exit(status);
}

long ProcessId() { return static_cast<long>(::getpid()); }

}  // namespace corvanto
