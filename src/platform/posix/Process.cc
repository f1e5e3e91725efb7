#include <cstdlib>

#include "platform/Console.h"
#include "platform/Process.h"

namespace corvanto {

void EndProcess(int status) {
  FlushStandardOutput();
  std::_Exit(status);
}

}  // namespace corvanto
