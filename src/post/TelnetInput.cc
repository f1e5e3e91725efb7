/*
 * Separates the caller's keys from the Telnet commands mixed in with them, and prepares bytes for
 * the other direction. Take gets one byte per call and keeps its place in state_, so a command may
 * arrive split at any point; nullopt means the byte yielded no key. The client's answers to
 * Greeting's options come back through Take, which drops them without acting on them.
 */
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

}  // namespace

std::string TelnetInput::Greeting() {
  const unsigned char bytes[] = {kInterpretAsCommand, kWill, kEcho,
                                 kInterpretAsCommand, kWill, kSuppressGoAhead,
                                 kInterpretAsCommand, kDo,   kSuppressGoAhead};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Doubles each 0xFF, so that the client reads it as data: 41 FF 42 becomes 41 FF FF 42.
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
  // Where char is signed, 0xFF would compare as -1 and match no command code.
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
      // The count spans one subnegotiation, so each starts from zero.
      subnegotiationBytes_ = 0;
      return std::nullopt;
    case State::Option:
      state_ = State::Data;
      return std::nullopt;
    case State::Subnegotiation:
    case State::SubnegotiationCommand:
      // A client that never ends one would take every later key with it.
      if (++subnegotiationBytes_ > kSubnegotiationLimit) {
        state_ = State::Data;
        // The state is Data by now, so this goes one call deep: the byte over the limit becomes a
        // key, or a 0xFF starts a new command.
        return Take(byte);
      }
      if (state_ == State::Subnegotiation) {
        if (code == kInterpretAsCommand) state_ = State::SubnegotiationCommand;
      } else {
        // Only FF F0 ends it; a doubled FF inside is content.
        state_ = code == kSubnegotiationEnd ? State::Data : State::Subnegotiation;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace corvanto
