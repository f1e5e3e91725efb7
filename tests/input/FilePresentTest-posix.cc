/*
 * Checks that FilePresent stops on a named pipe, where a plain open for reading would block until
 * a writer came, and leaves the pipe in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "input/FilePresent.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

TEST(FilePresent, StopsOnANamedPipeInsteadOfWaitingOnIt) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo((dir.path() / "DORINFO1.DEF").c_str(), 0600));
  EXPECT_EQ("Path/File access error", StopMessageOf([] { (void)FilePresent("DORINFO1.DEF"); }));
  EXPECT_TRUE(dir.Has("DORINFO1.DEF"));
}

}  // namespace
}  // namespace corvanto
