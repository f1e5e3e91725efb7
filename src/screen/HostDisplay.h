#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanto {

/// What a host's display engine does with one byte of a display file (a
/// bulletin) as it shows the file to a caller.
enum class DisplayAction {
  Terminal,     // goes to the caller's terminal: a character, CR, LF, BS, TAB or ESC
  WaitForKey,   // 01h: the host waits for the caller's key (the closing prompt's Enter)
  ClearScreen,  // 0Ch: the host clears the caller's screen
  NoAbort,      // 02h: the caller may not stop the display (shown as nothing)
  Nothing,      // 05h and every other control byte: the host's own, shown as nothing
  End,          // 1Ah: the display ends here
};

/// The one rule for the control bytes of a display file, which every
/// program that shows a bulletin follows.
constexpr DisplayAction DisplayActionOf(unsigned char byte) {
  switch (byte) {
    case 0x01:
      return DisplayAction::WaitForKey;
    case 0x02:
      return DisplayAction::NoAbort;
    case 0x0C:
      return DisplayAction::ClearScreen;
    case 0x1A:
      return DisplayAction::End;
    case 0x08:  // backspace
    case 0x09:  // tab
    case 0x0A:  // line feed
    case 0x0D:  // carriage return
    case 0x1B:  // the start of an escape sequence
      return DisplayAction::Terminal;
    default:
      return byte < 0x20 ? DisplayAction::Nothing : DisplayAction::Terminal;
  }
}

/// Walks a display file from `at`: appends to `terminal` the bytes that go
/// to the caller's terminal up to the next byte the host acts on (a wait, a
/// clear, the no-abort mark, the end), and moves `at` past it. Gives that action, or
/// DisplayAction::Terminal when `bytes` ran out first (`at` is then at the
/// end). Bytes that show nothing are left out.
DisplayAction NextDisplayStep(std::string_view bytes, std::size_t& at, std::string& terminal);

}  // namespace corvanto
