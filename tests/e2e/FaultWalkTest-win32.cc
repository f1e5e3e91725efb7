#include <gtest/gtest.h>

namespace corvanto {
namespace {

// The walk's door takes the failing call's number from its first
// arguments and hands the door the rest through argv, which a Windows door,
// reading the raw command line, never sees. The walk checks the OS-free
// code above the file services and runs in the POSIX build.
TEST(FaultWalk, RunsInThePosixBuild) {
  GTEST_SKIP() << "the fault walk's door hands the door its tail through argv; a Windows door "
                  "reads the raw command line (the walk runs in the POSIX build)";
}

}  // namespace
}  // namespace corvanto
