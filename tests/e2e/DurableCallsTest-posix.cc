/*
 * Runs the door under strace in a temporary node and judges the order of its system calls from the
 * log. CallsOf turns the log into a list in log order, so a smaller index means an earlier call,
 * and the test compares indices of writes, flushes, renames and unlinks. Where strace is absent or
 * cannot trace, the test skips instead of failing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

// One system call that strace saw: its name, the file its descriptor stood
// for (strace -y), and the names it was given in quotes.
struct SystemCall {
  std::string name;
  // Empty when the first argument is not a numbered descriptor with a path, as with rename.
  std::string descriptorPath;
  // Escapes stay as strace printed them. For a write this holds the data, so only renames and
  // unlinks are matched by it.
  std::vector<std::string> quoted;
};

// Without a slash, npos + 1 wraps to 0 and the whole path comes back.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string StraceProgram() {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  // With "/a:/b" the pieces start at 0 and 3; then at becomes 6, past the size of 5, and the loop
  // ends.
  for (std::size_t at = 0; at <= directories.size();) {
    std::size_t end = directories.find(':', at);
    if (end == std::string::npos) end = directories.size();
    const std::filesystem::path candidate =
        std::filesystem::path(directories.substr(at, end - at)) / "strace";
    // An empty PATH entry leaves the bare name "strace", which has no parent path and is passed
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
  // The backslash before the last quote keeps the raw string from ending there, since a closing
  // parenthesis and a quote together would end it.
  static const std::regex quoted(R"("((?:[^"\\]|\\.)*)\")");
  std::vector<SystemCall> calls;
  for (const std::string& line : SplitLines(ReplaceAll(log, "\n", "\r\n"))) {
    std::smatch match;
    // Lines that do not begin with a call, such as signal notices, are dropped.
    if (!std::regex_match(line, match, call)) continue;
    SystemCall made{match[1], match[3], {}};
    const std::string rest = match[4];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      made.quoted.push_back((*it)[1]);
    }
    calls.push_back(made);
  }
  return calls;
}

bool IsFlush(const SystemCall& call) { return call.name == "fsync" || call.name == "fdatasync"; }

// The durable order as the system calls show it, below the file services:
// each new bulletin's own file is written, flushed with fsync and only then
// renamed over the old one; the directory is flushed after the last rename
// and before the article's answer file goes.
TEST(DurableCalls, FlushEachBulletinBeforeItsRenameAndTheDirectoryBeforeTheArticleGoes) {
  const std::string strace = StraceProgram();
  if (strace.empty()) GTEST_SKIP() << "strace is missing: the flushes are not traced";
  struct Case {
    const char* name;
    bool previous;
  };
  const Case cases[] = {{"first run", false}, {"previous bulletins", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write("CORVANTO.ASW", CrLfLines({"Subject", "Body"}));
    node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    if (c.previous) {
      node.Write("NEWS.ANS", CrLfLines({"header", "", "old", "", "prompt"}));
      node.Write("NEWS.ASC", CrLfLines({"header", "", "old", "", "prompt"}));
    }
    const std::filesystem::path log = node.path() / "strace.log";
    const ProgramResult run =
        RunProgram(strace, node.path(),
                   {"-f", "-qq", "-y", "-o", log.string(), "-e",
                    "trace=write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat",
                    CORVANTO_BINARY, "5"});
    const std::string traced = ReadBytes(log);
    // A failure with an empty log means nothing was traced; a failure with calls in the log falls
    // through to the assertion below.
    if (run.exitStatus != 0 && traced.empty()) {
      GTEST_SKIP() << "strace cannot trace here (status " << run.exitStatus
                   << "): the flushes are not traced";
    }
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    ASSERT_FALSE(node.Has("CORVANTO.ASW"));
    const std::vector<SystemCall> calls = CallsOf(traced);
    // Returns calls.size() when nothing matches, so a comparison with that size tells whether the
    // call was found.
    const auto find = [&](auto&& wanted, std::size_t from = 0) {
      for (std::size_t index = from; index < calls.size(); ++index) {
        if (wanted(calls[index])) return index;
      }
      return calls.size();
    };

    std::size_t lastRename = 0;
    for (const char* bulletin : {"NEWS.ANS", "NEWS.ASC"}) {
      SCOPED_TRACE(bulletin);
      const std::size_t rename = find([&](const SystemCall& call) {
        return call.name.starts_with("rename") && call.quoted.size() == 2 &&
               BaseName(call.quoted[1]) == bulletin;
      });
      ASSERT_LT(rename, calls.size()) << traced;
      const std::string temporary = BaseName(calls[rename].quoted[0]);
      ASSERT_NE(bulletin, temporary);
      // Both end at the last match before the rename. Writes at 3 and 5, a flush at 6 and the
      // rename at 8 pass; one more write at 7 would fail, as 7 is not below 6.
      std::size_t lastWrite = calls.size(), flush = calls.size();
      for (std::size_t index = 0; index < rename; ++index) {
        if (BaseName(calls[index].descriptorPath) != temporary) continue;
        if (calls[index].name == "write") lastWrite = index;
        if (IsFlush(calls[index])) flush = index;
      }
      ASSERT_LT(lastWrite, calls.size()) << "nothing written to " << temporary << "\n" << traced;
      ASSERT_LT(flush, rename) << temporary << " is not flushed before its rename\n" << traced;
      EXPECT_LT(lastWrite, flush) << "bytes written to " << temporary << " after its flush\n"
                                  << traced;
      lastRename = std::max(lastRename, rename);
    }
    // strace shows resolved paths, so a symbolic link in the temporary path would otherwise keep
    // the directory from matching.
    const std::string directory = std::filesystem::canonical(node.path()).string();
    const std::size_t answerGone = find([](const SystemCall& call) {
      return call.name.starts_with("unlink") && !call.quoted.empty() &&
             BaseName(call.quoted[0]) == "CORVANTO.ASW";
    });
    ASSERT_LT(answerGone, calls.size()) << traced;
    // Starting at the later rename leaves out earlier directory flushes, which cannot cover it.
    const std::size_t directoryFlush = find(
        [&](const SystemCall& call) { return IsFlush(call) && call.descriptorPath == directory; },
        lastRename);
    EXPECT_LT(directoryFlush, answerGone)
        << "the directory is not flushed between the last rename and the answer file's end\n"
        << traced;
  }
}

}  // namespace
}  // namespace corvanto
