#include "textio/StopRun.h"

#include <cstdio>

#include "platform/Console.h"
#include "platform/Process.h"

namespace corvanto {
namespace {

constexpr int kKeyWaitSeconds = 30;
constexpr int kSettleMilliseconds = 100;

void ReportAsTheDoor(const Text& message, StopPlace place);

StopInterceptor interceptor = nullptr;
StopReport report = &ReportAsTheDoor;
StopCleanup* cleanup = nullptr;

void ReportAsTheDoor(const Text& message, StopPlace place) {
  WriteStandardOutput("\r\n" + message.bytes() + " in module CORVANTO at address " +
                      StopAddressOf(place) + "\r\n");
  if (StandardStreamsAreTerminals()) {
    WriteStandardOutput("\r\nHit any key to return to system");
    FlushStandardOutput();
    Pause(kSettleMilliseconds);
    // A caller who hung up closes standard input; a hidden console times out.
    (void)WaitForKey(kKeyWaitSeconds);
    WriteStandardOutput("\r\n");
  }
}

}  // namespace

std::string StopAddressOf(StopPlace place) {
  const auto code = static_cast<std::uint32_t>(place);
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(code >> 16),
                static_cast<unsigned>(code & 0xFFFFu));
  return address;
}

void StopRun(const Text& message, StopPlace place) {
  // The cleanup comes first: whatever happens to standard output, no
  // half-written bulletin replaces an old one and the lock is let go.
  if (StopCleanup* pending = cleanup) {
    cleanup = nullptr;
    pending->Abandon();
  }
  if (interceptor) {
    interceptor(message);
  }
  report(message, place);
  EndProcess(1);
}

void CheckFileCall(FileFault fault, StopPlace place) {
  if (fault != FileFault::None) StopRun(FileFaultMessage(fault), place);
}

void SetStopCleanup(StopCleanup* replacement) { cleanup = replacement; }

void SetStopReport(StopReport replacement) {
  report = replacement ? replacement : &ReportAsTheDoor;
}

void UseStopInterceptor(StopInterceptor replacement) { interceptor = replacement; }

}  // namespace corvanto
