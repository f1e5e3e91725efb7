// The unit tests' main: the log lines that a test's code writes for standard
// error are held while it runs and shown only when it fails, so a passing
// run's output is the tests' own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textio/RunLog.h"

namespace corvanto {
namespace {

class LogOfFailedTests : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    lines_.clear();
    UseLogSink(&lines_);
  }
  void OnTestEnd(const testing::TestInfo& test) override {
    UseLogSink(nullptr);
    if (test.result()->Failed() && !lines_.empty()) {
      std::fprintf(stderr, "The log of %s.%s:\n%s", test.test_suite_name(), test.name(),
                   lines_.c_str());
      std::fflush(stderr);
    }
    lines_.clear();
  }

 private:
  std::string lines_;
};

}  // namespace
}  // namespace corvanto

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new corvanto::LogOfFailedTests);
  return RUN_ALL_TESTS();
}
