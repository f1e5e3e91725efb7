#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvanto {

/// The colour of a cell that no SGR sequence has coloured: the terminal's own.
inline constexpr int kDefaultColour = -1;
/// A colour given as red, green and blue, which has no palette index.
inline constexpr int kRgbColour = -2;

/// One character cell of the terminal's screen.
struct TerminalCell {
  char32_t character = U' ';        // a Unicode code point; a blank for an empty cell
  int foreground = kDefaultColour;  // ANSI palette index: 0 black, 1 red ... 7 white
  int background = kDefaultColour;
  bool bold = false;
};

/// How a terminal reads the bytes off the line: as UTF-8, or one character
/// a byte (a terminal set to an 8-bit character set, as a CP437 one is).
enum class TerminalBytes { Utf8, OneByteEach };

/// A real terminal emulator (libvterm), fresh and empty, through which a test
/// sees a display file as a caller's screen shows it. Rows and columns count
/// from 1. Bold leaves the colour index as it is (bold yellow is 3 and bold).
class TerminalView {
 public:
  explicit TerminalView(int rows = 25, int columns = 80, TerminalBytes bytes = TerminalBytes::Utf8);
  ~TerminalView();
  TerminalView(TerminalView&&) noexcept;
  TerminalView& operator=(TerminalView&&) noexcept;

  /// Feeds the bytes of a CP437 display file, as the host passes them on:
  /// 0Ch, 01h, 02h and 05h, which the host acts on itself, are left out; each
  /// byte from 7Fh up becomes its CP437 character; all other bytes (CR, LF,
  /// BS, TAB, escape sequences) go to the terminal as they are.
  void ShowDisplayFile(std::string_view bytes);

  /// Feeds `bytes` as they come off the line, as the terminal reads them.
  void Show(std::string_view bytes);
  /// What the terminal sent back since the last call (its answers to
  /// requests such as the cursor-position report), as a caller's line
  /// carries them to the program.
  std::string TakeReplies();

  /// The cell at a 1-based place; a place off the screen gives an empty cell.
  TerminalCell Cell(int row, int column) const;
  /// The characters of a row as UTF-8, without its trailing blanks.
  std::string RowText(int row) const;
  /// How many rows scrolled off the top so far.
  int ScrolledRows() const;

 private:
  struct Terminal;
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace corvanto
