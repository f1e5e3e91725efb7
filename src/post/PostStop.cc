#include "post/PostStop.h"

#include "platform/CallerInput.h"

namespace corvanto {
namespace {

constexpr int kTellMilliseconds = 30 * 1000;
// How long a caller of the board's menu has to read the line at most.
constexpr int kReadMilliseconds = 5 * 1000;

bool waitsForReader = false;

}  // namespace

void ReportPostStop(const Text&, StopPlace, const std::string&) {
  const bool sent =
      SendToCaller(std::string("\r\n") + kNotAvailableLine + "\r\n", kTellMilliseconds);
  if (!sent || !waitsForReader) return;
  // The host's menu would clear the screen at once: the line stays until a
  // key or a few seconds.
  OpenCallerInput();
  char key = 0;
  (void)ReadCallerByte(kReadMilliseconds, key);
  CloseCallerInput();
}

void WaitForReaderAfterStop() { waitsForReader = true; }

void SetPostStep(const std::string& step) {
  SetStopOutcome(step.empty() ? "" : "refused before the first prompt, checking " + step);
}

void RefusePost(const std::string& reason) {
  // A reason too long for a text (a path of thousands of bytes) is cut.
  StopRun(Text(reason.substr(0, Text::kMaxLength)), StopPlace::CheckSetUp);
}

}  // namespace corvanto
