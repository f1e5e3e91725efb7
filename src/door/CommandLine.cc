/*
 * Normalises the process's command tail: leading blanks go first, so they use up none of the
 * length limit.
 */
#include "door/CommandLine.h"

#include <string_view>

#include "platform/CommandTail.h"

namespace corvanto {

Text ReadCommandTail() {
  const std::string raw = ProgramCommandTail();
  const std::size_t start = raw.find_first_not_of(' ');
  if (start == std::string::npos) return Text();
  std::string_view tail = std::string_view(raw).substr(start);
  // The explicit 2 keeps the NUL in the set; finding neither byte gives npos, which keeps
  // everything.
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  // Cut where no text could hold more.
  return UpperCase(Text(tail.substr(0, Text::kMaxLength)));
}

}  // namespace corvanto
