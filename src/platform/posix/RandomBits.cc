#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace corvanto {

bool SystemRandomBits(std::uint64_t& bits) {
  for (;;) {
    const ssize_t got = ::getrandom(&bits, sizeof bits, 0);
    if (got == static_cast<ssize_t>(sizeof bits)) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

}  // namespace corvanto
