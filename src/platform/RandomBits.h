#pragma once

#include <cstdint>

namespace corvanto {

/// 64 bits from the system's source of unpredictable bytes. Should the
/// source fail, bits from the clock stand in: a different value at each
/// call, but not a secret one.
std::uint64_t UnpredictableBits();

}  // namespace corvanto
