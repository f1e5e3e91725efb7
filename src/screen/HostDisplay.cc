/*
 * Splits display bytes into terminal text and host actions, giving one action a call and resuming
 * from the caller's `at`.
 */
#include "screen/HostDisplay.h"

namespace corvanto {

DisplayAction NextDisplayStep(std::string_view bytes, std::size_t& at, std::string& terminal) {
  while (at < bytes.size()) {
    // The runs of plain text between control bytes go over whole.
    std::size_t end = at;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
    terminal.append(bytes.substr(at, end - at));
    at = end;
    if (at == bytes.size()) break;
    // For "AB", 05h, "C", 0Ch this appends "ABC" and returns ClearScreen with `at` at 5.
    const DisplayAction action = DisplayActionOf(static_cast<unsigned char>(bytes[at++]));
    if (action == DisplayAction::Terminal) {
      terminal += bytes[at - 1];
    } else if (action != DisplayAction::Nothing) {
      return action;
    }
  }
  return DisplayAction::Terminal;
}

}  // namespace corvanto
