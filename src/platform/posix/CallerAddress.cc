/*
 * Turns socket peers and typed text into one 16-byte address form and back into text. IPv4 is held
 * as an IPv6-mapped address, so both families share one type and compare alike.
 */
#include "platform/CallerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace corvanto {
namespace {

constexpr AddressBytes kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

AddressBytes Mapped(const in_addr& ipv4) {
  AddressBytes bytes = kMappedPrefix;
  std::memcpy(bytes.data() + 12, &ipv4, 4);
  return bytes;
}

}  // namespace

std::string CallerPeerAddress(std::optional<std::uint64_t> handle) {
  // No handle, or one too large for a descriptor, means standard input.
  const int descriptor = handle && *handle <= static_cast<std::uint64_t>(INT32_MAX)
                             ? static_cast<int>(*handle)
                             : STDIN_FILENO;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  if (peer.ss_family == AF_INET) {
    // Passing through the 16-byte form gives IPv4 callers the same text as mapped IPv6 ones.
    return AddressText(Mapped(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr));
  }
  if (peer.ss_family != AF_INET6) return "";
  AddressBytes bytes{};
  std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr, 16);
  return AddressText(bytes);
}

std::optional<AddressBytes> ParseAddress(std::string_view text) {
  // inet_pton wants a string of its own; an address is short.
  if (text.empty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
  const std::string own(text);
  in_addr ipv4{};
  if (::inet_pton(AF_INET, own.c_str(), &ipv4) == 1) return Mapped(ipv4);
  AddressBytes bytes{};
  if (::inet_pton(AF_INET6, own.c_str(), bytes.data()) == 1) return bytes;
  return std::nullopt;
}

std::string AddressText(const AddressBytes& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (std::memcmp(address.data(), kMappedPrefix.data(), 12) == 0) {
    in_addr ipv4{};
    std::memcpy(&ipv4, address.data() + 12, 4);
    return ::inet_ntop(AF_INET, &ipv4, text, sizeof text) ? text : "";
  }
  return ::inet_ntop(AF_INET6, address.data(), text, sizeof text) ? text : "";
}

}  // namespace corvanto
