#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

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
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!::CreatePipe(&read, &write, nullptr, 4096)) std::_Exit(3);
        ::SetStdHandle(STD_OUTPUT_HANDLE, write);
        const std::string bytes(1 << 20, 'x');  // more than the pipe holds
        const bool sent = SendToCaller(bytes, 300);
        const bool later = SendToCaller("x", 300);  // the caller is gone
        std::_Exit(!sent && !later ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!::CreatePipe(&read, &write, nullptr, 4096)) std::_Exit(3);
        ::SetStdHandle(STD_OUTPUT_HANDLE, write);
        std::thread reader([&] {
          char block[4096];
          std::size_t total = 0;
          while (total < (1u << 20)) {
            DWORD got = 0;
            if (!::ReadFile(read, block, sizeof block, &got, nullptr) || got == 0) break;
            total += got;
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
