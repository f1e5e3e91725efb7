/*
 * Gathers standard output in one buffer that goes out in large blocks, or diverts it to a string
 * while a capture is set.
 */
#include "platform/Console.h"

#include <cstddef>

namespace corvanto {

/// Writes bytes to the process's standard output (one definition per OS).
void SendToStandardOutput(const char* bytes, std::size_t size);

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

std::string pending;
std::string* capture = nullptr;

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
  if (capture) {
    capture->append(bytes);
    return;
  }
  pending.append(bytes);
  // Checked after the append, so a block may be larger: 65000 bytes pending plus 1000 leave as one
  // of 66000.
  if (pending.size() >= kFlushSize) FlushStandardOutput();
}

void FlushStandardOutput() {
  if (pending.empty()) return;
  SendToStandardOutput(pending.data(), pending.size());
  pending.clear();
}

void UseStandardOutput(std::string* collector) {
  // Earlier bytes still go to the real output, not to the collector.
  FlushStandardOutput();
  capture = collector;
}

}  // namespace corvanto
