#include "post/PostStop.h"

#include "platform/CallerInput.h"

namespace corvanto {
namespace {

constexpr int kTellMilliseconds = 30 * 1000;

}  // namespace

void ReportPostStop(const Text&, StopPlace, const std::string&) {
  (void)SendToCaller(std::string("\r\n") + kNotAvailableLine + "\r\n", kTellMilliseconds);
}

void SetPostStep(const std::string& step) {
  SetStopOutcome(step.empty() ? "" : "refused before the first prompt, checking " + step);
}

void RefusePost(const std::string& reason) {
  // A reason too long for a text (a path of thousands of bytes) is cut.
  StopRun(Text(reason.substr(0, Text::kMaxLength)), StopPlace::CheckSetUp);
}

}  // namespace corvanto
