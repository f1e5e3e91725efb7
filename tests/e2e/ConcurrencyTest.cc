#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bulletin/BulletinScan.h"
#include "e2e/E2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 50;

std::string TwoDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

std::string SubjectOf(int node) { return "News from node " + TwoDigits(node); }
std::string PosterOf(int node) { return "Posted by Node N" + TwoDigits(node) + " on "; }

bool IsArticleEnd(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// The nodes in the order their articles stand in `bulletin`, newest first,
// as the scan reads it back: one block per article, each closed by its
// article end and holding one node's subject and poster, and the closing
// prompt as the last line, past every article end.
std::vector<int> ArticleOrder(const fs::path& bulletin) {
  const std::vector<std::string> lines = SplitLines(ReadBytes(bulletin));
  PreviousBulletin previous;
  std::size_t carryLimit = 0;
  ScanPreviousBulletin(Text(bulletin.string()), 99, false, previous, carryLimit);
  EXPECT_EQ(lines.size(), carryLimit) << "fewer articles than the retain count: all are carried";
  EXPECT_FALSE(IsArticleEnd(lines.back())) << "the closing prompt";

  std::vector<int> order;
  std::string block;
  for (std::size_t number = 3; number < lines.size(); ++number) {
    const std::string_view line = lines[number - 1];
    if (!IsArticleEnd(line)) {
      block.append(line).append("\n");
      continue;
    }
    int found = 0;
    for (int node = 1; node <= kNodes; ++node) {
      if (block.find(SubjectOf(node)) == std::string::npos) continue;
      EXPECT_NE(std::string::npos, block.find(PosterOf(node))) << block;
      ++found;
      order.push_back(node);
    }
    EXPECT_EQ(1, found) << "line " << number << " ends a block of one article:\n" << block;
    block.clear();
  }
  EXPECT_EQ("", block) << "every block ends with an article end";
  return order;
}

// Fifty nodes post at the same moment into one shared textfiles directory:
// the lock lets them in one at a time, so no article is lost or doubled.
TEST(Concurrency, FiftyNodesAtOnceKeepEveryArticle) {
  TempDir root;
  const fs::path shared = root.path() / "shared";
  fs::create_directory(shared);
  std::vector<fs::path> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    const fs::path dir = root.path() / ("NODE" + TwoDigits(node));
    fs::create_directory(dir);
    WriteBytes(dir / "CORVANTO.ASW",
               SubjectOf(node) + "\r\nA line from node " + TwoDigits(node) + "\r\n");
    WriteBytes(dir / "DORINFO1.DEF", DropFile("NODE", "N" + TwoDigits(node)));
    nodes.push_back(dir);
  }

  std::vector<ProgramResult> results(kNodes, ProgramResult{-1, {}, {}});
  std::vector<std::string> errors(kNodes);
  std::barrier start(kNodes + 1);
  std::vector<std::thread> threads;
  for (int index = 0; index < kNodes; ++index) {
    threads.emplace_back([&, index] {
      start.arrive_and_wait();
      try {
        // The lower-case directory is found from the upper-cased tail.
        results[index] = RunProgram(CORVANTO_BINARY, nodes[index], {"60", "/TXTFILES(..\\shared)"});
      } catch (const std::exception& error) {
        errors[index] = error.what();
      }
    });
  }
  start.arrive_and_wait();
  const auto began = std::chrono::steady_clock::now();
  for (std::thread& thread : threads) thread.join();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
  std::cout << kNodes << " runs at once on one textfiles directory took " << took.count() << " s\n";

  for (int index = 0; index < kNodes; ++index) {
    SCOPED_TRACE(nodes[index].filename().string());
    EXPECT_EQ("", errors[index]);
    EXPECT_EQ(0, results[index].exitStatus) << results[index].standardOutput;
    EXPECT_EQ((std::vector<std::string>{"DORINFO1.DEF"}), TempDirListing(nodes[index]));
  }
  // Each run waits at most 30 s for the lock; all of them together must fit.
  EXPECT_LT(took.count(), 30.0);

  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), TempDirListing(shared));
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(shared / name);
    for (int node = 1; node <= kNodes; ++node) {
      const std::string subject = SubjectOf(node);
      const std::size_t first = bytes.find(subject);
      EXPECT_NE(std::string::npos, first) << subject;
      EXPECT_EQ(std::string::npos, bytes.find(subject, first + 1)) << subject << " twice";
    }
  }
  const std::vector<int> ansiOrder = ArticleOrder(shared / "NEWS.ANS");
  const std::vector<int> asciiOrder = ArticleOrder(shared / "NEWS.ASC");
  EXPECT_EQ(static_cast<std::size_t>(kNodes), ansiOrder.size());
  EXPECT_EQ(ansiOrder, asciiOrder);
}

}  // namespace
}  // namespace corvanto
