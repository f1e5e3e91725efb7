/*
 * Installs a throwing stop interceptor around one call and catches what it throws as text.
 */
#include "support/StopCapture.h"

#include "textio/StopRun.h"

namespace corvanto {
namespace {

struct RunStopped {
  std::string message;
};

[[noreturn]] void ThrowStop(const Text& message) { throw RunStopped{message.bytes()}; }

}  // namespace

std::string StopMessageOf(const std::function<void()>& call) {
  UseStopInterceptor(ThrowStop);
  std::string message;
  try {
    call();
  } catch (const RunStopped& stop) {
    // Keeps a stop without text apart from no stop at all.
    message = stop.message.empty() ? "(empty message)" : stop.message;
  }
  UseStopInterceptor(nullptr);
  return message;
}

}  // namespace corvanto
