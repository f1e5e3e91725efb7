/*
 * Gives 64 bits from the system or, failing that, from clock and counter.
 */
#include "platform/RandomBits.h"

#include <atomic>
#include <chrono>

namespace corvanto {

bool SystemRandomBits(std::uint64_t& bits);  // one definition per OS

std::uint64_t UnpredictableBits() {
  std::uint64_t bits = 0;
  if (SystemRandomBits(bits)) return bits;
  static std::atomic<std::uint64_t> calls{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // The odd multiplier keeps products distinct, so calls within one clock tick differ.
  return static_cast<std::uint64_t>(now) ^ (++calls * 0x9E3779B97F4A7C15u);
}

}  // namespace corvanto
