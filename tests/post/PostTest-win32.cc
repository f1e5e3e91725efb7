#include <gtest/gtest.h>

namespace corvanto {
namespace {

// corvanto-post's runs and the host setups are driven on a pseudo-terminal,
// with a scripted caller: they run in the POSIX build.
TEST(Post, RunsOnAPseudoTerminalInThePosixBuild) {
  GTEST_SKIP() << "the questionnaire's runs are driven on a pseudo-terminal, which Windows "
                  "lacks (they run in the POSIX build)";
}

}  // namespace
}  // namespace corvanto
