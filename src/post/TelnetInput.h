#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvanto {

/// The caller's side of a bare telnet connection (inetd, a systemd socket),
/// where no host stands between: the commands a telnet client sends among
/// the keys are taken out, so none of their bytes reach the article.
class TelnetInput {
 public:
  /// What to send first: the server echoes and suppresses go-ahead, so the
  /// client sends each key as it is typed and shows nothing itself.
  static std::string Greeting();
  /// `bytes` as they go to the client: each FFh doubled (IAC IAC), so no
  /// byte of the text reads as a command.
  static std::string Escaped(std::string_view bytes);
  /// One byte from the connection; the key it carries, if any (IAC IAC is
  /// the byte FFh, IAC EC a backspace, IAC EL a Ctrl-U). A subnegotiation
  /// (IAC SB ... IAC SE) that runs past kSubnegotiationLimit bytes without
  /// its end is over there: the bytes after it are keys again.
  std::optional<char> Take(char byte);

  /// The most bytes a subnegotiation holds between IAC SB and IAC SE: far
  /// more than a window size, a terminal type or a client's environment
  /// takes.
  static constexpr std::size_t kSubnegotiationLimit = 512;

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };
  State state_ = State::Data;
  std::size_t subnegotiationBytes_ = 0;  // taken since IAC SB
};

}  // namespace corvanto
