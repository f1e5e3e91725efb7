#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// Runs `call` with the failure stop turned into an exception; gives true
/// and the stop's message when the run stopped. Only the stop's own
/// exception is caught: anything else is a finding, and so is a stop outside
/// such a call (it ends the process).
bool Stopped(const std::function<void()>& call, std::string& message);

/// Reports a broken invariant with `what` and the bytes concerned, then
/// aborts, so that the fuzzer keeps the input.
[[noreturn]] void Broken(const std::string& what, std::string_view bytes = {});

#define FUZZ_CHECK(condition, what, bytes)             \
  do {                                                 \
    if (!(condition)) ::corvanto::Broken(what, bytes); \
  } while (false)

/// The command tail that the door reads when `raw` is its one argument.
std::string TailOfOneArgument(std::string_view raw);

/// The lines of a text file by the door's reading rules, worked out byte by
/// byte as a model of the block reader: 00h dropped, 1Ah ends the file, a CR
/// ends the line (and takes an LF right after it) unless it follows a kept
/// LF; with `lineFeedEnds` an LF that does not follow a CR ends it too.
/// Reads a line, then tests for the end, as the door does; with `demanded`
/// it reads that many lines without an end test instead. Reading ends where
/// the door's reader stops the run, with its message in `stop`: a line
/// longer than `longest` stops it too.
struct ModelLines {
  std::vector<std::string> lines;
  std::string stop;  // "" when the lines were read without a stop
};
ModelLines ReadModelLines(std::string_view bytes, bool lineFeedEnds, std::size_t demanded = 0,
                          std::size_t longest = 32767);

/// `bytes` as printable text for a report: C escapes for the others.
std::string Printable(std::string_view bytes, std::size_t most = 400);

}  // namespace corvanto
