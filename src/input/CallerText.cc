#include "input/CallerText.h"

#include <string>

namespace corvanto {

Text BlankControlBytes(const Text& line) {
  std::string bytes = line.bytes();
  for (char& byte : bytes) {
    if (static_cast<unsigned char>(byte) < 0x20) byte = ' ';
  }
  return Text(std::move(bytes));
}

}  // namespace corvanto
