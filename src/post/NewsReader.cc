#include "post/NewsReader.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/BoardLocks.h"
#include "platform/DosNames.h"
#include "platform/Files.h"
#include "screen/HostDisplay.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// The bulletin is read in blocks of this size, so a showing holds a few
// blocks however large the bulletin.
constexpr std::size_t kReadBlock = 64 * 1024;
// The text goes out in pieces of this size, with a look at the keys (S, P)
// after each.
constexpr std::size_t kSendPiece = 4096;

// One showing of a bulletin to the caller.
class Showing {
 public:
  Showing(CallerSession& session, Bulletin shown) : session_(session), shown_(shown) {}

  // Shows the next block of the bulletin; false once the showing ended.
  bool Take(std::string_view block);
  ReadingEnd end() const { return end_; }

 private:
  bool Stop(ReadingEnd end) {
    end_ = end;
    return false;
  }
  bool SendText(std::string_view text);
  bool LookAtKeys();
  bool WaitForKey();
  bool RestOfEnter(char key);  // the LF or NUL after an Enter's CR
  bool Send(std::string_view bytes) { return session_.Send(bytes) || Stop(ReadingEnd::HungUp); }

  CallerSession& session_;
  Bulletin shown_;
  bool noAbort_ = false;
  char lastKey_ = 0;     // the caller's last key, for the rest of an Enter
  int typedAhead_ = -1;  // a key (as 0 to 255) typed while the text went out, or -1
  ReadingEnd end_ = ReadingEnd::Shown;
};

bool Showing::WaitForKey() {
  for (;;) {
    char key = 0;
    if (typedAhead_ >= 0) {
      key = static_cast<char>(std::exchange(typedAhead_, -1));
    } else {
      const CallerRead read = session_.ReadKey(key);
      if (read == CallerRead::Closed) return Stop(ReadingEnd::HungUp);
      if (read == CallerRead::TimedOut) return Stop(ReadingEnd::Idle);
    }
    if (!RestOfEnter(key)) return true;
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

bool Showing::SendText(std::string_view text) {
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, kSendPiece);
    text.remove_prefix(piece.size());
    if (!Send(piece) || !LookAtKeys()) return false;
  }
  return true;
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
        if (!Send(shown_ == Bulletin::Ansi ? "\x1B[2J\x1B[H" : "\x0C")) return false;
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
  LogLine("the news could not be shown: " + ShownFileName(name) + ": " + FileFaultMessage(fault));
  return ReadingEnd::Unreadable;
}

}  // namespace

ReadingEnd ShowNews(CallerSession& session, const BulletinNames& board, Bulletin shown) {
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
  Showing showing(session, shown);
  std::vector<char> block(kReadBlock);
  for (;;) {
    std::size_t got = 0;
    fault = files.Read(handle, block.data(), block.size(), got);
    if (fault != FileFault::None || got == 0) break;
    if (!showing.Take(std::string_view(block.data(), got))) break;
  }
  (void)files.Close(handle);
  if (fault != FileFault::None) return Unreadable(name, fault);
  if (showing.end() != ReadingEnd::HungUp) {
    session.Send(shown == Bulletin::Ansi ? "\x1B[0m\r\n" : "\r\n");
  }
  return showing.end();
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
