#pragma once

#include <cstdint>
#include <string_view>

namespace corvanto {

/// Where a 64-bit FNV-1a hash starts.
inline constexpr std::uint64_t kFnv1aStart = 0xCBF29CE484222325u;

/// The 64-bit FNV-1a hash of `bytes`, continued from `hash`: hashing a text
/// in pieces gives what hashing it whole gives. Fixed for good: stored
/// names hold it.
constexpr std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1aStart) {
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3u;
  }
  return hash;
}

}  // namespace corvanto
