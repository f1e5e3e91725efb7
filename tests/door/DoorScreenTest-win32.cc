#include <gtest/gtest.h>

namespace corvanto {
namespace {

// These tests look at the bulletins through libvterm, which is not
// cross-built; what they check is OS-free and runs in the POSIX build.
TEST(CallerScreen, RunsInThePosixBuild) {
  GTEST_SKIP() << "libvterm, the terminal these tests look through, is not cross-built for "
                  "Windows (they run in the POSIX build)";
}

}  // namespace
}  // namespace corvanto
