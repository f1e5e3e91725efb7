/*
 * Applies one set of tail rules both to the process's own command line and to one a caller
 * supplies.
 */
#include "doorline/CommandLine.h"

#include <string_view>

#include "platform/CommandTail.h"

namespace corvanto {

Text ReadCommandTail() { return CommandTailOf(ProgramCommandTail()); }

Text CommandTailOf(std::string_view raw) {
  const std::size_t start = raw.find_first_not_of(' ');
  // Empty or all-blank input must end here: substr would throw on npos.
  if (start == std::string_view::npos) return Text();
  std::string_view tail = raw.substr(start);
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  // Cut where no text could hold more.
  return UpperCase(Text(tail.substr(0, Text::kMaxLength)));
}

}  // namespace corvanto
