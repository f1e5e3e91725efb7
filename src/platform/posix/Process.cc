#include "platform/Process.h"

#include <cstdlib>

#include "platform/Console.h"

namespace corvanto {

void EndProcess(int status) {
  FlushStandardOutput();
  std::_Exit(status);
}

}  // namespace corvanto
