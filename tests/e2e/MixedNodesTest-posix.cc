#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

constexpr int kNodesOfEachBuild = 6;
// A Linux run takes milliseconds, a Windows one under Wine far longer: the
// Linux nodes post again and again meanwhile, so that their runs fall on
// the Windows ones.
constexpr int kLinuxRounds = 15;
constexpr int kWindowsRounds = 2;

// How often `subject` stands in `bytes` as a whole (round 1 is not the
// start of round 10).
int CountOf(const std::string& bytes, const std::string& subject) {
  int count = 0;
  for (std::size_t at = bytes.find(subject); at != std::string::npos;
       at = bytes.find(subject, at + 1)) {
    const std::size_t after = at + subject.size();
    count += after == bytes.size() || bytes[after] < '0' || bytes[after] > '9';
  }
  return count;
}

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Linux nodes and Windows nodes (the Windows door under Wine) post at the
// same moment into one shared textfiles directory, as on a board whose
// nodes run on both systems over a shared disk: their locks meet, so every
// article lands once in both bulletins.
TEST(MixedNodes, LinuxAndWindowsDoorsExcludeEachOther) {
  const char* windowsDoor = Setting("CORVANTO_WINDOWS_DOOR");
  const char* wine = Setting("CORVANTO_WINE");
  if (!windowsDoor || !wine) {
    GTEST_SKIP() << "set CORVANTO_WINDOWS_DOOR (corvanto.exe) and CORVANTO_WINE (tools/wine-run) "
                    "to run Windows nodes beside Linux ones; .ci/run does";
  }
  TempDir root;
  const fs::path shared = root.path() / "shared";
  fs::create_directory(shared);
  struct Node {
    fs::path dir;
    std::string name;
    bool windows;
  };
  std::vector<Node> nodes;
  for (int index = 0; index < 2 * kNodesOfEachBuild; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "NODE%02d", index + 1);
    const fs::path dir = root.path() / name;
    fs::create_directory(dir);
    WriteBytes(dir / "DORINFO1.DEF", DropFile("NODE", name));
    nodes.push_back({dir, name, index % 2 == 1});
  }
  auto subjectOf = [&](const Node& node, int round) {
    return std::string(node.windows ? "Windows" : "Linux") + " news " + node.name + " round " +
           std::to_string(round);
  };
  auto roundsOf = [](const Node& node) { return node.windows ? kWindowsRounds : kLinuxRounds; };

  std::vector<std::string> failures(nodes.size());
  std::barrier start(static_cast<std::ptrdiff_t>(nodes.size() + 1));
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    threads.emplace_back([&, index] {
      const Node& node = nodes[index];
      start.arrive_and_wait();
      try {
        for (int round = 1; round <= roundsOf(node); ++round) {
          WriteBytes(node.dir / "CORVANTO.ASW", subjectOf(node, round) + "\r\nA line\r\n");
          // No argument holds a blank, so Wine hands the Windows door the
          // tail as it stands.
          const std::vector<std::string> tail{"999", "/TXTFILES(..\\shared)"};
          ProgramResult run{-1, {}, {}};
          if (node.windows) {
            std::vector<std::string> arguments{windowsDoor};
            arguments.insert(arguments.end(), tail.begin(), tail.end());
            run = RunProgram(wine, node.dir, arguments);
          } else {
            run = RunProgram(CORVANTO_BINARY, node.dir, tail);
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + 10 * (round % 5)));
          }
          if (run.exitStatus != 0) {
            failures[index] += "round " + std::to_string(round) + ": " + run.standardOutput;
          }
        }
      } catch (const std::exception& error) {
        failures[index] = error.what();
      }
    });
  }
  start.arrive_and_wait();
  for (std::thread& thread : threads) thread.join();

  for (std::size_t index = 0; index < nodes.size(); ++index) {
    EXPECT_EQ("", failures[index]) << nodes[index].name;
  }
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), TempDirListing(shared));
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(shared / name);
    int missing = 0;
    for (const Node& node : nodes) {
      for (int round = 1; round <= roundsOf(node); ++round) {
        const int count = CountOf(bytes, subjectOf(node, round));
        missing += count == 0;
        EXPECT_GE(1, count) << subjectOf(node, round) << " more than once";
      }
    }
    EXPECT_EQ(0, missing) << "articles lost";
  }
}

}  // namespace
}  // namespace corvanto
