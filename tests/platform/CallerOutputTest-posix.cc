#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/CallerInput.h"

namespace corvanto {
namespace {

// Each run is a process of its own (a death test), with standard output on
// a pipe: nobody reads it, or a reader takes everything.
TEST(SendToCaller, GivesUpOnAPipeNobodyReadsAtItsTime) {
  EXPECT_EXIT(
      {
        int pipe[2];
        if (::pipe(pipe) != 0 || ::dup2(pipe[1], STDOUT_FILENO) < 0) std::_Exit(3);
        const std::string bytes(1 << 20, 'x');  // more than a pipe holds
        const bool sent = SendToCaller(bytes, 300);
        const bool later = SendToCaller("x", 300);  // the caller is gone
        std::_Exit(!sent && !later ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        int pipe[2];
        if (::pipe(pipe) != 0 || ::dup2(pipe[1], STDOUT_FILENO) < 0) std::_Exit(3);
        std::thread reader([&] {
          char block[4096];
          std::size_t total = 0;
          while (total < (1u << 20)) {
            const ssize_t got = ::read(pipe[0], block, sizeof block);
            if (got <= 0) break;
            total += static_cast<std::size_t>(got);
          }
        });
        const bool sent = SendToCaller(std::string(1 << 20, 'x'), 10000);
        reader.join();
        std::_Exit(sent ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvanto
