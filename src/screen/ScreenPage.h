#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanto {

/// Follows the cursor of the caller's terminal down one screenful of text,
/// so that a reader can stop where the next byte would scroll a row away
/// unseen. The terminal is kColumns wide and `rows` high; the last row is
/// kept for the reader's prompt, so a page holds rows - 1 rows of text. A
/// row wraps when a character follows one in the last column; CR, LF, BS,
/// TAB and the escape sequences (ESC [ ... final byte) move the cursor as
/// a terminal moves it, and ESC [ 2 J starts a page anew.
class ScreenPage {
 public:
  static constexpr int kColumns = 80;

  /// `rows` 0: the page never fills.
  explicit ScreenPage(int rows) : pageRows_(rows > 1 ? rows - 1 : 0) {}

  /// How many of the first bytes of `text` fit on the page; they are taken.
  /// Fewer than all means the page is full: the rest goes after a pause.
  std::size_t Take(std::string_view text);
  /// The caller saw the page (a key after it) or the screen was cleared:
  /// the next page starts on the cursor's row.
  void StartPage();
  /// The screen was cleared: the cursor is in the top row's first column.
  void Cleared();

  /// True when the page is full: the cursor stands on the prompt row.
  bool Full() const { return pageRows_ > 0 && row_ >= pageRows_; }
  /// True when a character other than a blank was shown since the page started.
  bool Shown() const { return shown_; }
  /// True when the cursor stands in the first column.
  bool AtRowStart() const { return column_ == 0 && !wrapPending_; }
  /// The colour sequences (SGR) in force, from the last reset on, that put
  /// the terminal back as the text left it after a prompt in other colours.
  const std::string& colours() const { return colours_; }

 private:
  enum class Parse { Text, Escape, Sequence };

  bool Fits(unsigned char byte) const;
  void TakeByte(unsigned char byte);
  void TakeText(unsigned char byte);
  void EndSequence(unsigned char finalByte);
  void LineFeed() { ++row_; }

  int pageRows_;
  int row_ = 0;  // rows below the page's first
  int column_ = 0;
  bool wrapPending_ = false;
  bool shown_ = false;
  Parse parse_ = Parse::Text;
  std::string sequence_;  // ESC [ and the bytes after it, up to its final byte
  std::string colours_;
};

}  // namespace corvanto
