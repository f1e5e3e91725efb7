#pragma once

#include <string_view>

#include "bulletin/BulletinNames.h"
#include "post/CallerSession.h"

namespace corvanto {

/// How a showing of the news ended.
enum class ReadingEnd {
  Shown,       // to its end
  Stopped,     // the caller pressed S
  NoNews,      // the bulletin does not exist yet
  Unreadable,  // the bulletin could not be read (logged)
  HungUp,      // the caller hung up or stopped reading
  Idle,        // no key for the idle time at a wait
};

/// How the news fits the caller's screen.
struct NewsPaging {
  int rows = 25;           // the screen's rows; 0: no pause at a full screen
  bool waitAtEnd = false;  // a last screen not seen whole waits for a key (a clear follows)
};

/// Shows the news to the caller as a BBS host shows a bulletin: the
/// `shown` bulletin of `board` (the ASCII one to a terminal without ANSI),
/// read a block at a time. Where the bulletin waits (01h) the next key goes on (Enter as CR
/// LF or CR NUL counts once; keys typed ahead are taken in turn); a clear (0Ch) clears the screen
/// (a form feed to a terminal without ANSI); the host's other codes show nothing; 1Ah ends it.
/// CP437 goes out as UTF-8 to a UTF-8 terminal. While it is shown, S stops it, unless the bulletin
/// forbids that (02h), and P pauses it until the next key.
/// The text pauses where it fills the screen but its last row (ScreenPage),
/// before a row would scroll away unseen: the prompt on that row takes
/// Enter, space or Y for the next screen, N, Q or S to stop (unless 02h
/// forbids it), C or = for the rest without pauses; it is cleared before
/// the text goes on. A key at a wait (01h) starts a new screen too.
ReadingEnd ShowNews(CallerSession& session, const BulletinNames& board, Bulletin shown,
                    const NewsPaging& paging);

/// What clears the caller's screen: erase and home for the ANSI bulletin's
/// terminal, a form feed (the bulletins' own clear) without ANSI.
std::string_view ClearScreenCode(Bulletin shown);

/// The caller's line that tells why there was nothing to show; empty for
/// the other ends.
const char* ReadingEndText(ReadingEnd end);

}  // namespace corvanto
