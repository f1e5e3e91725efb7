#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/CallerAddress.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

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
  // A socket handed over as the standard input is its handle too.
  const SOCKET socket = handle ? static_cast<SOCKET>(*handle)
                               : reinterpret_cast<SOCKET>(::GetStdHandle(STD_INPUT_HANDLE));
  // The socket calls need the library started, once per process.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return "";
  sockaddr_storage peer{};
  int size = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  if (peer.ss_family == AF_INET) {
    return AddressText(Mapped(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr));
  }
  if (peer.ss_family != AF_INET6) return "";
  AddressBytes bytes{};
  std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr, 16);
  return AddressText(bytes);
}

std::optional<AddressBytes> ParseAddress(std::string_view text) {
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
  in6_addr ipv6{};
  std::memcpy(&ipv6, address.data(), 16);
  return ::inet_ntop(AF_INET6, &ipv6, text, sizeof text) ? text : "";
}

}  // namespace corvanto
