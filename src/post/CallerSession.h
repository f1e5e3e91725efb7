#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/CallerInput.h"
#include "post/CallerCharset.h"
#include "post/TelnetInput.h"

namespace corvanto {

/// corvanto-post's line to the caller: every byte for the caller's screen
/// and every key from the caller passes here, so the rest of the program
/// speaks CP437 alone. On a bare telnet connection the commands are taken
/// out of the keys and FFh is doubled on the way out; on a UTF-8 terminal
/// CP437 goes out as UTF-8 and typed characters come back as CP437.
class CallerSession {
 public:
  /// `idleSeconds`: how long a caller who takes no bytes, or types no key,
  /// is waited for.
  CallerSession(int idleSeconds = 300, bool telnet = false)
      : idleSeconds_(idleSeconds), telnet_(telnet) {}

  /// Takes the caller's keys (OpenCallerInput) and, on telnet, sends the
  /// greeting the first time; false when the line is already gone. A
  /// session that posts and reads in turn opens again after each door run.
  bool Open();
  /// Gives the terminal back its earlier mode (CloseCallerInput), as a
  /// program started meanwhile needs it.
  void Close();

  /// Settles the character set of each side, once, after the first Open
  /// (later calls change nothing): a side set by the sysop stays so; where
  /// either side is Auto, the probe (CharsetProbe) is sent and the cursor
  /// report awaited for at most kReportWaitMilliseconds, and each Auto side
  /// takes what the report shows: UTF-8 when the screen showed the probe as
  /// one character, CP437 when it did not or no report came. Keys typed
  /// meanwhile are kept.
  void SettleCharset(CharsetChoice screen, CharsetChoice keys);
  /// The sets the line speaks: CP437 both ways until SettleCharset.
  const CallerCharset& charset() const { return charset_; }

  /// Sends CP437 `bytes` to the caller in the screen's set. False when the
  /// caller took them not all within the idle time or the line failed; from
  /// then on every send gives false at once (gone()).
  bool Send(std::string_view bytes);
  /// One CP437 key, waiting at most `milliseconds` for the caller to type:
  /// Byte with `key`, TimedOut, or Closed when the caller hung up or the
  /// line is gone. The bytes of a UTF-8 character count as one key.
  CallerRead ReadKey(int milliseconds, char& key);
  /// ReadKey for the idle time.
  CallerRead ReadKey(char& key) { return ReadKey(idleSeconds_ * 1000, key); }
  /// A key already typed, without waiting for one: TimedOut when none is
  /// there.
  CallerRead TypedKey(char& key) { return ReadKey(kTypedKeyMilliseconds, key); }

  bool gone() const { return gone_; }
  /// On telnet, the rows of the client's window as it last reported them.
  std::optional<int> windowRows() const { return telnetInput_.windowRows(); }
  int idleSeconds() const { return idleSeconds_; }

  /// A terminal answers within one round trip of the line; one that does not
  /// holds the first prompt no longer than this. A report that comes later
  /// is an escape sequence to the editor, which drops it.
  static constexpr int kReportWaitMilliseconds = 400;
  /// How long a look at the keys already typed waits: a key on its way in
  /// the same packet is taken too.
  static constexpr int kTypedKeyMilliseconds = 1;

 private:
  CallerRead ReadLineByte(int milliseconds, char& byte);

  int idleSeconds_;
  bool telnet_;
  bool gone_ = false;
  bool keysOpen_ = false;
  bool greeted_ = false;
  bool settled_ = false;
  CallerCharset charset_;
  TelnetInput telnetInput_;
  CallerKeys keys_;
  std::string typedAhead_;  // bytes that came with the cursor report
  std::string readyKeys_;   // CP437 keys decoded but not yet given
};

}  // namespace corvanto
