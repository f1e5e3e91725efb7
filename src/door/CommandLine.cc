#include "door/CommandLine.h"

#include "platform/CommandTail.h"

namespace corvanto {

Text ReadCommandTail() {
  const std::string raw = ProgramCommandTail();
  std::string tail;
  std::size_t at = raw.find_first_not_of(' ');
  for (; at != std::string::npos && at < raw.size(); ++at) {
    char byte = raw[at];
    if (byte == '\r' || byte == '\0') break;
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    tail += byte;
    if (tail.size() == Text::kMaxLength) break;  // a tail no text could hold
  }
  return Text(std::move(tail));
}

}  // namespace corvanto
