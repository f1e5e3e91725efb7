// What the launcher does alike on every system: a running program moves
// from one holder to another, and a run is a start and a finish. Starting, waiting and killing are
// per system (RunProgram-posix.cc, RunProgram-win32.cc).

#include "support/RunProgram.h"

#include <utility>

namespace corvanto {

RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : process_(std::exchange(other.process_, -1)),
      output_(std::exchange(other.output_, -1)),
      error_(std::exchange(other.error_, -1)),
      status_(other.status_),
      collected_(std::move(other.collected_)),
      collectedError_(std::move(other.collectedError_)) {}

RunningProgram& RunningProgram::operator=(RunningProgram&& other) noexcept {
  // The program held so far is ended with `taken`, which receives it.
  RunningProgram taken(std::move(other));
  std::swap(process_, taken.process_);
  std::swap(output_, taken.output_);
  std::swap(error_, taken.error_);
  std::swap(status_, taken.status_);
  std::swap(collected_, taken.collected_);
  std::swap(collectedError_, taken.collectedError_);
  return *this;
}

ProgramResult RunProgram(const std::string& program, const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments, StandardInput standardInput,
                         StandardError standardError) {
  return StartProgram(program, directory, arguments, standardInput, StandardOutput::Collected,
                      standardError)
      .Finish();
}

}  // namespace corvanto
