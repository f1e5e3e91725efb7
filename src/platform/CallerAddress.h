#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanto {

/// An internet address as 16 bytes: IPv6, with an IPv4 address written as
/// IPv4 in IPv6 (::ffff:a.b.c.d), so that the two forms of one caller meet.
using AddressBytes = std::array<std::uint8_t, 16>;

/// The numeric address of the peer of the caller's socket `handle` (a
/// descriptor on POSIX, a SOCKET on Windows), or of the standard input where
/// there is no handle: "192.0.2.7", "2001:db8::7" (an IPv4 peer met on an
/// IPv6 socket as IPv4). Empty where that is no internet socket: a terminal,
/// a pipe, a file, a local socket.
std::string CallerPeerAddress(std::optional<std::uint64_t> handle);

/// The bytes of the numeric address `text` ("192.0.2.7", "2001:db8::7",
/// "::ffff:192.0.2.7"); nothing for any other text (a host name among them:
/// nothing is looked up).
std::optional<AddressBytes> ParseAddress(std::string_view text);

/// The usual text of `address`: dotted IPv4 for IPv4 in IPv6, else IPv6 in
/// its shortest form.
std::string AddressText(const AddressBytes& address);

}  // namespace corvanto
