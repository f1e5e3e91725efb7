/*
 * Runs twenty door processes and three remove commands at once against one shared board, then
 * checks that no article was lost, doubled or put out of order. The main test first posts the
 * earlier articles one after another and looks up the ids of those to remove, then lets a barrier
 * release the threads together. Each thread runs one process and stores its result in its own
 * slot, which is read only after the joins. The final state is read back through the admin
 * program's JSON list, its check command and a listing of the directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 20;
constexpr int kEarlier = 10;

std::string TwoDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

// The subjects of a bulletin in order, newest first, as `list --json` gives
// them for the articles that both bulletins hold; fails on any other.
std::vector<std::string> SubjectsOf(const fs::path& node) {
  // The path is relative to the working directory of the process, so node directories must be
  // siblings of "shared".
  const AdminResult list = RunAdminIn(node, {"--textfiles", "..\\shared", "list", "--json"});
  EXPECT_EQ(0, list.exitStatus) << list.standardError;
  std::vector<std::string> subjects;
  const std::string mark = "\"subject\": \"";
  for (std::size_t at = list.standardOutput.find(mark); at != std::string::npos;
       at = list.standardOutput.find(mark, at + 1)) {
    // The value runs to the next quote, which is enough because the subjects posted here contain
    // none.
    const std::size_t start = at + mark.size();
    subjects.push_back(
        list.standardOutput.substr(start, list.standardOutput.find('"', start) - start));
    // The search for the two flags stops at the closing brace of this article, so the flags of the
    // next one cannot stand in for them.
    const std::size_t row = list.standardOutput.find('}', at);
    EXPECT_NE(std::string::npos,
              list.standardOutput.substr(at, row - at).find("\"inAnsi\": true, \"inAscii\": true"))
        << subjects.back();
  }
  return subjects;
}

std::string IdOf(const fs::path& node, const std::string& subject) {
  const AdminResult list = RunAdminIn(node, {"--textfiles", "..\\shared", "list", "--json"});
  const std::size_t at = list.standardOutput.find("\"subject\": \"" + subject + "\"");
  // The id stands before the subject in its row, so the nearest one backwards from the subject
  // belongs to it. The mark is 7 characters long and the id after it 8.
  const std::size_t id = list.standardOutput.rfind("\"id\": \"", at);
  return "@" + list.standardOutput.substr(id + 7, 8);
}

// Nodes post while the sysop removes earlier articles by their ids: every
// article posted is in both bulletins once, in the same order, and only the
// removed ones are gone.
TEST(AdminConcurrency, NodesPostWhileTheSysopRemoves) {
  TempDir root;
  const fs::path shared = root.path() / "shared";
  fs::create_directory(shared);
  const fs::path sysop = root.path() / "sysop";
  fs::create_directory(sysop);
  std::vector<fs::path> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    const fs::path dir = root.path() / ("node" + TwoDigits(node));
    fs::create_directory(dir);
    WriteBytes(dir / "DORINFO1.DEF", DropFile("NODE", "N" + TwoDigits(node)));
    nodes.push_back(dir);
  }
  for (int earlier = 1; earlier <= kEarlier; ++earlier) {
    WriteBytes(nodes[0] / "CORVANTO.ASW", "Earlier " + TwoDigits(earlier) + "\r\nold\r\n");
    // The 99 is the retain count, well above the 30 articles posted in all, so none is dropped for
    // being too old.
    ASSERT_EQ(0, RunProgram(CORVANTO_BINARY, nodes[0], {"99", "/TXTFILES(..\\shared)"}).exitStatus);
  }
  const std::vector<std::string> removed{"Earlier 02", "Earlier 05", "Earlier 09"};
  std::vector<std::string> ids;
  // Ids are looked up before the threads start, since new posts go on top and would shift an
  // article's position in the list.
  for (const std::string& subject : removed) ids.push_back(IdOf(sysop, subject));
  for (int node = 1; node <= kNodes; ++node) {
    WriteBytes(nodes[node - 1] / "CORVANTO.ASW",
               "News from node " + TwoDigits(node) + "\r\nnew\r\n");
  }

  // There are 20 + 3 = 23 slots. A status stays -1 if its thread throws before storing one, and
  // the check for 0 then fails.
  std::vector<int> statuses(kNodes + ids.size(), -1);
  std::vector<std::string> errors(statuses.size());
  std::vector<std::string> outputs(statuses.size());
  std::barrier start(static_cast<std::ptrdiff_t>(statuses.size()));
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < statuses.size(); ++index) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, index] {
      // Each thread waits here until all 23 have arrived, so that the processes overlap instead of
      // running in the order of thread creation.
      start.arrive_and_wait();
      try {
        if (index < kNodes) {
          statuses[index] =
              RunProgram(CORVANTO_BINARY, nodes[index], {"99", "/TXTFILES(..\\shared)"}).exitStatus;
        } else {
          const AdminResult run =
              RunAdminIn(sysop, {"--textfiles", "..\\shared", "remove", ids[index - kNodes]});
          statuses[index] = run.exitStatus;
          errors[index] = run.standardError;
          outputs[index] = run.standardOutput;
        }
      } catch (const std::exception& error) {
        // An exception leaving a thread would end the whole test program, so its text is kept for
        // the checks after the joins.
        errors[index] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t index = 0; index < statuses.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(0, statuses[index]);
    if (index < kNodes) {
      EXPECT_EQ("", errors[index]);
      continue;
    }
    // Each remove prints what it removed (outputs[index]), and standard
    // error tells of nothing but a wait for another node's lock.
    EXPECT_TRUE(outputs[index].starts_with("removed article ")) << outputs[index];
    std::string rest = errors[index];
    static const std::regex wait(
        "corvanto-admin: another node holds NEWS.LCK since \\d\\d:\\d\\d:\\d\\d; waiting\n");
    // Any number of wait messages may appear, depending on timing; once they are taken out,
    // nothing may remain.
    EXPECT_EQ("", std::regex_replace(rest, wait, "")) << errors[index];
  }

  const std::vector<std::string> subjects = SubjectsOf(sysop);
  // 20 + 10 - 3 = 27 articles must remain. The test ends here on a mismatch, because the
  // comparison below steps back from the end by the number of kept articles.
  ASSERT_EQ(static_cast<std::size_t>(kNodes + kEarlier) - removed.size(), subjects.size());
  for (int node = 1; node <= kNodes; ++node) {
    const std::string subject = "News from node " + TwoDigits(node);
    // The order among the new articles depends on which node got in first, so only their number is
    // checked.
    EXPECT_EQ(1, std::count(subjects.begin(), subjects.end(), subject)) << subject;
  }
  // The earlier articles stay below every new one, in their order.
  std::vector<std::string> kept;
  // Counts down because the list has the newest article first.
  for (int earlier = kEarlier; earlier >= 1; --earlier) {
    const std::string subject = "Earlier " + TwoDigits(earlier);
    if (std::find(removed.begin(), removed.end(), subject) == removed.end())
      kept.push_back(subject);
  }
  EXPECT_EQ(kept, std::vector<std::string>(
                      subjects.end() - static_cast<std::ptrdiff_t>(kept.size()), subjects.end()));
  EXPECT_EQ(0, RunAdminIn(sysop, {"--textfiles", "..\\shared", "check"}).exitStatus);
  // The exact listing also shows that no temporary file is left behind.
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), TempDirListing(shared));
}

}  // namespace
}  // namespace corvanto
