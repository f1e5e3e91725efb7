#include "post/TelnetInput.h"

namespace corvanto {
namespace {

constexpr unsigned char kInterpretAsCommand = 0xFF;
constexpr unsigned char kSubnegotiationEnd = 0xF0;
constexpr unsigned char kSubnegotiationBegin = 0xFA;
constexpr unsigned char kEraseCharacter = 0xF7;
constexpr unsigned char kEraseLine = 0xF8;
constexpr unsigned char kWill = 0xFB;
constexpr unsigned char kDo = 0xFD;
constexpr unsigned char kEcho = 0x01;
constexpr unsigned char kSuppressGoAhead = 0x03;
constexpr unsigned char kWindowSize = 0x1F;  // NAWS

}  // namespace

std::string TelnetInput::Greeting() {
  const unsigned char bytes[] = {kInterpretAsCommand, kWill, kEcho,
                                 kInterpretAsCommand, kWill, kSuppressGoAhead,
                                 kInterpretAsCommand, kDo,   kSuppressGoAhead,
                                 kInterpretAsCommand, kDo,   kWindowSize};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string TelnetInput::Escaped(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (const char byte : bytes) {
    escaped += byte;
    if (static_cast<unsigned char>(byte) == kInterpretAsCommand) escaped += byte;
  }
  return escaped;
}

std::optional<char> TelnetInput::Take(char byte) {
  const unsigned char code = static_cast<unsigned char>(byte);
  switch (state_) {
    case State::Data:
      if (code != kInterpretAsCommand) return byte;
      state_ = State::Command;
      return std::nullopt;
    case State::Command:
      if (code == kInterpretAsCommand) {
        state_ = State::Data;
        return byte;
      }
      // A client that edits on its side sends its erase keys as commands:
      // they are the editor's backspace and Ctrl-U.
      if (code == kEraseCharacter || code == kEraseLine) {
        state_ = State::Data;
        return code == kEraseCharacter ? '\b' : '\x15';
      }
      // WILL, WONT, DO and DONT name an option in the next byte.
      state_ = code >= kWill                  ? State::Option
               : code == kSubnegotiationBegin ? State::Subnegotiation
                                              : State::Data;
      subnegotiationBytes_ = 0;
      subnegotiation_.clear();
      return std::nullopt;
    case State::Option:
      state_ = State::Data;
      return std::nullopt;
    case State::Subnegotiation:
    case State::SubnegotiationCommand:
      // A client that never ends one would take every later key with it.
      if (++subnegotiationBytes_ > kSubnegotiationLimit) {
        state_ = State::Data;
        return Take(byte);
      }
      if (state_ == State::Subnegotiation) {
        if (code == kInterpretAsCommand) {
          state_ = State::SubnegotiationCommand;
        } else {
          subnegotiation_ += byte;
        }
      } else if (code == kSubnegotiationEnd) {
        state_ = State::Data;
        EndSubnegotiation();
      } else {
        state_ = State::Subnegotiation;
        subnegotiation_ += byte;  // IAC IAC: the byte FFh
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// A window-size report: NAWS, then the width and the height, two bytes
// each, high byte first. A height of 0 says the client does not know it.
void TelnetInput::EndSubnegotiation() {
  if (subnegotiation_.size() != 5 ||
      static_cast<unsigned char>(subnegotiation_[0]) != kWindowSize) {
    return;
  }
  const int rows = static_cast<unsigned char>(subnegotiation_[3]) * 256 +
                   static_cast<unsigned char>(subnegotiation_[4]);
  if (rows >= 5 && rows <= 250) windowRows_ = rows;
}

}  // namespace corvanto
