#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace corvanto {
namespace {

// The waits for a lock and for a key last 30 s unless a test shortens them;
// nothing else in the environment changes them.
TEST(WaitLimit, IsThirtySecondsUnlessATestSetsFewer) {
  struct Case {
    const char* value;
    int seconds;
  };
  const Case cases[] = {
      {nullptr, 30},
      {"", 30},
      {"1", 1},
      {"29", 29},
      {"30", 30},
      {"31", 30},
      {"0", 30},
      {"-1", 30},
      {"2s", 30},
      {" 2", 30},
      {"99999999999999999999", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(none)" : c.value);
    EXPECT_EQ(c.seconds, WaitLimitOf(c.value));
  }
  EXPECT_EQ(30, kWaitLimitSeconds);
}

TEST(StampText, OrdersByNameAsByTime) {
  const LocalTime time{CalendarDate{2027, 1, 4}, 3, 7, 9};
  EXPECT_EQ("20270104-030709", StampText(time));
}

}  // namespace
}  // namespace corvanto
