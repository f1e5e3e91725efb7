/*
 * Runs the built door under strace in a fresh directory, once without bulletins and once with two
 * old ones, and checks the order of its system calls. The log is parsed into one list of calls,
 * and each check compares positions in that list. The rename has to be found first, because its
 * source path gives the temporary name whose writes and flushes are then looked up. The later of
 * the two renames is where the search for the directory's flush begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/E2e.h"
#include "support/SystemCalls.h"

namespace corvanto {
namespace {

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
    // With -y strace prints the path behind each descriptor, which ties a write or fsync to its
    // file; -f follows child processes too.
    const ProgramResult run =
        RunProgram(strace, node.path(),
                   {"-f", "-qq", "-y", "-o", log.string(), "-e",
                    "trace=write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat",
                    CORVANTO_BINARY, "5"});
    const std::string traced = ReadBytes(log);
    // A failed run that did leave a trace is not skipped: it goes on to the exit status check and
    // fails there.
    if (run.exitStatus != 0 && traced.empty()) {
      GTEST_SKIP() << "strace cannot trace here (status " << run.exitStatus
                   << "): the flushes are not traced";
    }
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    ASSERT_FALSE(node.Has("CORVANTO.ASW"));
    const std::vector<SystemCall> calls = CallsOf(traced);
    // A miss returns calls.size(), past each real index, so the ASSERT_LT checks below also catch
    // a call that never happened.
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
      // Both start as "not seen" and end at the last match before the rename. Writes at 4 and 6, a
      // flush at 7 and the rename at 9 pass; another write at 8 fails.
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
    // strace shows resolved paths, so a temporary directory reached through a symbolic link would
    // otherwise never match.
    const std::string directory = std::filesystem::canonical(node.path()).string();
    const std::size_t answerGone = find([](const SystemCall& call) {
      return call.name.starts_with("unlink") && !call.quoted.empty() &&
             BaseName(call.quoted[0]) == "CORVANTO.ASW";
    });
    ASSERT_LT(answerGone, calls.size()) << traced;
    // Starting at the last rename keeps an earlier directory flush from counting.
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
