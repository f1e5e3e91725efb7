/*
 * Finds strace on PATH and turns its log text into records, in log order: the call's name, the
 * path shown for a leading descriptor, and the quoted strings. Lines of another shape are skipped.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/SystemCalls.h"

namespace corvanto {

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool IsFlush(const SystemCall& call) { return call.name == "fsync" || call.name == "fdatasync"; }

std::string StraceProgram() {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= directories.size();) {
    std::size_t end = directories.find(':', at);
    if (end == std::string::npos) end = directories.size();
    const std::filesystem::path candidate =
        std::filesystem::path(directories.substr(at, end - at)) / "strace";
    // An empty PATH entry leaves the bare name strace, which has no parent path and is passed
    // over.
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    at = end + 1;
  }
  return "";
}

std::vector<SystemCall> CallsOf(const std::string& log) {
  // "1234 fsync(4</node/NEWS.ANS.0123.TMP>) = 0", "1234 rename("a", "b") = 0"
  static const std::regex call(R"(^(?:\d+ +)?([a-z0-9_]+)\((?:(\d+)<([^>]*)>)?(.*)$)");
  static const std::regex quoted(R"("((?:[^"\\]|\\.)*)\")");
  std::vector<SystemCall> calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch match;
    if (!std::regex_match(line, match, call)) continue;
    SystemCall made{match[1], match[3], {}};
    // A named copy, as the regex iterators point into it while the loop runs.
    const std::string rest = match[4];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      made.quoted.push_back((*it)[1]);
    }
    calls.push_back(made);
  }
  return calls;
}

}  // namespace corvanto
