// rand_s, the C runtime's door to the system's random source, is declared
// only on request, and before the first include of <stdlib.h>.
#define _CRT_RAND_S

#include <stdlib.h>

#include <cstdint>

namespace corvanto {

bool SystemRandomBits(std::uint64_t& bits) {
  unsigned int high = 0;
  unsigned int low = 0;
  if (::rand_s(&high) != 0 || ::rand_s(&low) != 0) return false;
  bits = (std::uint64_t{high} << 32) | low;
  return true;
}

}  // namespace corvanto
