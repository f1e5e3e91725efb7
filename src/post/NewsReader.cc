#include "post/NewsReader.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulletin/BulletinBox.h"
#include "input/BoardLocks.h"
#include "platform/DosNames.h"
#include "platform/Files.h"
#include "screen/HostDisplay.h"
#include "screen/ScreenPage.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// The bulletin is read in blocks of this size, so a showing holds a few
// blocks however large the bulletin.
constexpr std::size_t kReadBlock = 64 * 1024;
// The text goes out in pieces of this size, with a look at the keys (S, P)
// after each.
constexpr std::size_t kSendPiece = 4096;

// The prompts at the foot of a full screen, as the hosts word theirs.
constexpr std::string_view kMorePrompt = "More? (Y)es, (N)o, (C)ontinuous ";
constexpr std::string_view kMoreNoStopPrompt = "More? (Y)es, (C)ontinuous ";
constexpr std::string_view kEndPrompt = "Press [Enter] to continue: ";
// The prompts' colours on an ANSI terminal: bright cyan on the terminal's own background.
constexpr std::string_view kPromptColours = "\x1B[0;1;36m";

// One showing of a bulletin to the caller.
class Showing {
 public:
  Showing(CallerSession& session, Bulletin shown, const NewsPaging& paging)
      : session_(session), shown_(shown), page_(paging.rows) {}

  // Shows the next block of the bulletin; false once the showing ended.
  bool Take(std::string_view block);
  // After the end: a screen the caller has not yet seen whole waits for a
  // key; false when the caller is gone or idle.
  bool WaitAtEnd();
  // The line end after the text, unless the cursor already stands at the
  // start of the screen's last row (another would scroll a row away).
  std::string_view Ending() const;
  ReadingEnd end() const { return end_; }

 private:
  bool Stop(ReadingEnd end) {
    end_ = end;
    return false;
  }
  bool SendText(std::string_view text);
  bool SendPieces(std::string_view text);
  bool LookAtKeys();
  bool WaitForKey() {
    char key = 0;
    return NextKey(key);
  }
  bool NextKey(char& key);
  bool RestOfEnter(char key);  // the LF or NUL after an Enter's CR
  bool Pause();
  bool Prompt(std::string_view prompt);
  bool ErasePrompt(std::string_view prompt);
  bool Send(std::string_view bytes) { return session_.Send(bytes) || Stop(ReadingEnd::HungUp); }

  CallerSession& session_;
  Bulletin shown_;
  ScreenPage page_;
  bool noAbort_ = false;
  char lastKey_ = 0;     // the caller's last key, for the rest of an Enter
  int typedAhead_ = -1;  // a key (as 0 to 255) typed while the text went out, or -1
  ReadingEnd end_ = ReadingEnd::Shown;
};

bool Showing::NextKey(char& key) {
  for (;;) {
    if (typedAhead_ >= 0) {
      key = static_cast<char>(std::exchange(typedAhead_, -1));
    } else {
      const CallerRead read = session_.ReadKey(key);
      if (read == CallerRead::Closed) return Stop(ReadingEnd::HungUp);
      if (read == CallerRead::TimedOut) return Stop(ReadingEnd::Idle);
    }
    if (!RestOfEnter(key)) {
      page_.StartPage();  // the caller has seen the screen
      return true;
    }
  }
}

bool Showing::RestOfEnter(char key) {
  // Enter arrives as CR, CR LF or (telnet) CR NUL: one key.
  const bool rest = lastKey_ == '\r' && (key == '\n' || key == '\0');
  lastKey_ = key;
  return rest;
}

// The caller's S and P, between the pieces of the text.
bool Showing::LookAtKeys() {
  if (typedAhead_ >= 0) return true;  // the keys after it stay where they are
  char key = 0;
  const CallerRead read = session_.TypedKey(key);
  if (read == CallerRead::Closed) return Stop(ReadingEnd::HungUp);
  if (read != CallerRead::Byte || RestOfEnter(key)) return true;
  const char letter = AsciiUpper(key);
  if (letter == 'S' && !noAbort_) return Stop(ReadingEnd::Stopped);
  if (letter == 'P') return WaitForKey();
  typedAhead_ = static_cast<unsigned char>(key);  // it waits for the next place that takes a key
  return true;
}

bool Showing::SendPieces(std::string_view text) {
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, kSendPiece);
    text.remove_prefix(piece.size());
    if (!Send(piece) || !LookAtKeys()) return false;
  }
  return true;
}

// The text a screenful at a time, with a pause where the next byte would
// scroll a row of the screen away before the caller saw it.
bool Showing::SendText(std::string_view text) {
  while (!text.empty()) {
    const std::string_view fits = text.substr(0, page_.Take(text));
    if (!SendPieces(fits)) return false;
    text.remove_prefix(fits.size());
    if (!text.empty() && !Pause()) return false;
  }
  return true;
}

// The prompt on the screen's last row, in its own colours on ANSI.
bool Showing::Prompt(std::string_view prompt) {
  std::string bytes = page_.Full() || page_.AtRowStart() ? "\r" : "\r\n";
  if (shown_ == Bulletin::Ansi) bytes += kPromptColours;
  bytes += prompt;
  return Send(bytes);
}

// Clears the prompt's row and gives the terminal back the text's colours.
bool Showing::ErasePrompt(std::string_view prompt) {
  std::string bytes = "\r";
  if (shown_ == Bulletin::Ansi) {
    bytes += "\x1B[0m\x1B[K" + page_.colours();
  } else {
    bytes += std::string(prompt.size(), ' ') + "\r";
  }
  page_.Cleared();
  return Send(bytes);
}

// The pause at a full screen: Enter, space or Y shows the next screen; N,
// Q or S stops (unless the bulletin forbids it); C or = shows the rest
// without pausing again.
bool Showing::Pause() {
  const std::string_view prompt = noAbort_ ? kMoreNoStopPrompt : kMorePrompt;
  if (!Prompt(prompt)) return false;
  for (;;) {
    char key = 0;
    if (!NextKey(key)) return false;
    const char letter = AsciiUpper(key);
    if (!noAbort_ && (letter == 'N' || letter == 'Q' || letter == 'S')) {
      (void)ErasePrompt(prompt);
      return Stop(ReadingEnd::Stopped);
    }
    if (letter == 'C' || letter == '=') page_ = ScreenPage(0);
    if (letter == 'C' || letter == '=' || letter == 'Y' || key == '\r' || key == '\n' ||
        key == ' ') {
      return ErasePrompt(prompt);
    }
  }
}

bool Showing::WaitAtEnd() {
  if (end_ != ReadingEnd::Shown || !page_.Shown()) return true;
  if (!Prompt(kEndPrompt) || !WaitForKey()) return false;
  return ErasePrompt(kEndPrompt);
}

std::string_view Showing::Ending() const {
  const bool ansi = shown_ == Bulletin::Ansi;
  if (page_.Full() && page_.AtRowStart()) return ansi ? "\x1B[0m" : "";
  return ansi ? "\x1B[0m\r\n" : "\r\n";
}

bool Showing::Take(std::string_view block) {
  std::string terminal;
  for (std::size_t at = 0; at < block.size();) {
    terminal.clear();
    const DisplayAction action = NextDisplayStep(block, at, terminal);
    if (!SendText(terminal)) return false;
    switch (action) {
      case DisplayAction::WaitForKey:
        if (!WaitForKey()) return false;
        break;
      case DisplayAction::ClearScreen:
        if (!Send(ClearScreenCode(shown_))) return false;
        page_.Cleared();
        break;
      case DisplayAction::NoAbort:
        noAbort_ = true;
        break;
      case DisplayAction::End:
        return Stop(ReadingEnd::Shown);
      case DisplayAction::Terminal:
      case DisplayAction::Nothing:
        break;
    }
  }
  return true;
}

ReadingEnd Unreadable(const std::string& name, FileFault fault) {
  LogLine("the news could not be shown: " + ShownFileName(name) + ": " + FaultReason(fault));
  return ReadingEnd::Unreadable;
}

}  // namespace

ReadingEnd ShowNews(CallerSession& session, const BulletinNames& board, Bulletin shown,
                    const NewsPaging& paging) {
  const std::string name = board.Of(shown).bytes();
  FileServices& files = CurrentFileServices();
  FileStatus status;
  FileFault fault = files.Status(name, status);
  if (fault != FileFault::None) return Unreadable(name, fault);
  if (status.kind == EntryKind::Missing) return ReadingEnd::NoNews;
  if (status.kind != EntryKind::File) return Unreadable(name, FileFault::AccessError);
  FileHandle handle;
  fault = OpenBulletinToRead(board, name, handle);
  if (fault == FileFault::FileNotFound) return ReadingEnd::NoNews;  // gone for good meanwhile
  if (fault != FileFault::None) return Unreadable(name, fault);
  Showing showing(session, shown, paging);
  std::vector<char> block(kReadBlock);
  for (;;) {
    std::size_t got = 0;
    fault = files.Read(handle, block.data(), block.size(), got);
    if (fault != FileFault::None || got == 0) break;
    if (!showing.Take(std::string_view(block.data(), got))) break;
  }
  (void)files.Close(handle);
  if (fault != FileFault::None) return Unreadable(name, fault);
  if (paging.waitAtEnd) (void)showing.WaitAtEnd();
  if (showing.end() != ReadingEnd::HungUp) session.Send(showing.Ending());
  return showing.end();
}

std::string_view ClearScreenCode(Bulletin shown) {
  return shown == Bulletin::Ansi ? "\x1B[2J\x1B[H" : kClearScreen;
}

const char* ReadingEndText(ReadingEnd end) {
  switch (end) {
    case ReadingEnd::NoNews:
      return "No news has been posted yet.";
    case ReadingEnd::Unreadable:
      return "The news cannot be shown right now.";
    case ReadingEnd::Shown:
    case ReadingEnd::Stopped:
    case ReadingEnd::HungUp:
    case ReadingEnd::Idle:  // told as every idle end is
      break;
  }
  return "";
}

}  // namespace corvanto
