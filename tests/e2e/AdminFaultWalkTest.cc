#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"
#include "support/FaultyFileServices.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

struct Pair {
  std::string ansi;
  std::string ascii;
  friend bool operator==(const Pair&, const Pair&) = default;
};

Pair ReadPair(const TempDir& node) { return {node.Read("NEWS.ANS"), node.Read("NEWS.ASC")}; }

// A board of three articles with backups on and one pair kept, the state
// every walked run starts from.
struct Board {
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::string version;                                     // the pair kept
};

Board MakeBoard() {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostArticle(node, "Oldest", {"o"}, {"99"});
  EXPECT_EQ(0, RunAdminIn(node.path(), {"backups", "on"}).exitStatus);
  PostArticle(node, "Middle", {"m"}, {"99"});
  PostArticle(node, "Newest", {"n"}, {"99"});
  Board board;
  for (const std::string& name : node.Listing()) {
    if (name == "DORINFO1.DEF") continue;
    board.files.emplace_back(name, node.Read(name));
    if (name.starts_with("NEWS.BAK.") && name.ends_with(".ANS") && board.version.empty()) {
      board.version = name.substr(9, name.size() - 13);
    }
  }
  return board;
}

void Prepare(const TempDir& node, const Board& board) {
  for (const auto& [name, bytes] : board.files) node.Write(name, bytes);
}

// The names of a node with the versions of kept pairs put as V, so that
// runs made at other times compare.
Names Shape(const TempDir& node) {
  static const std::regex version("NEWS\\.BAK\\.[0-9]{8}-[0-9]{6}(\\.[0-9]+)?\\.");
  Names names;
  for (const std::string& name : node.Listing()) {
    names.push_back(std::regex_replace(name, version, "NEWS.BAK.V."));
  }
  return names;
}

AdminResult RunFaulty(const TempDir& node, std::size_t call, const char* fault,
                      const std::vector<std::string>& command) {
  std::vector<std::string> arguments{std::to_string(call), fault};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return RunAdminIn(node.path(), arguments, CORVANTO_FAULTY_ADMIN_BINARY);
}

struct Walk {
  const char* name;
  std::vector<std::string> command;  // "@V" stands for the kept version
};

const Walk kWalks[] = {
    {"remove", {"remove", "2"}},
    {"restore", {"restore", "@V"}},
};

std::vector<std::string> CommandOf(const Walk& walk, const Board& board) {
  std::vector<std::string> command = walk.command;
  for (std::string& word : command) {
    if (word == "@V") word = board.version;
  }
  return command;
}

// A fault at any file call of a remove or a restore stops it with that
// fault's message, both bulletins as they were; or, where it comes too late
// to matter, the change is whole. Never one bulletin changed without the other.
TEST(AdminFaultWalk, NoFileCallTearsThePairOrLosesAnArticle) {
  const Board board = MakeBoard();
  ASSERT_FALSE(board.version.empty());
  for (const Walk& walk : kWalks) {
    SCOPED_TRACE(walk.name);
    const std::vector<std::string> command = CommandOf(walk, board);
    TempDir reference;
    Prepare(reference, board);
    const Pair old = ReadPair(reference);
    const Names oldShape = Shape(reference);
    const AdminResult clean = RunFaulty(reference, 0, "DiskFull", command);
    ASSERT_EQ(0, clean.exitStatus) << clean.standardError;
    const std::size_t calls = FileCallsOf(clean.standardOutput);
    const Pair fresh = ReadPair(reference);
    const Names freshShape = Shape(reference);
    ASSERT_NE(old, fresh);
    ASSERT_GT(calls, 10u);

    std::size_t stops = 0, committedStops = 0, passed = 0;
    for (const WalkedFault& fault : kWalkedFaults) {
      for (std::size_t call = 1; call <= calls; ++call) {
        SCOPED_TRACE(std::string(fault.name) + " at file call " + std::to_string(call));
        TempDir node;
        Prepare(node, board);
        const AdminResult run = RunFaulty(node, call, fault.name, command);
        const Pair now = ReadPair(node);
        if (run.exitStatus == 0) {
          // Passed over: deleting the old bulletin kept aside, or a pair past
          // the count, which a later commit deletes.
          ++passed;
          EXPECT_EQ(fresh, now);
          Names shape = Shape(node);
          std::erase_if(shape, [](const std::string& name) { return name.ends_with(".OLD"); });
          EXPECT_TRUE(shape == freshShape || shape.size() == freshShape.size() + 2)
              << testing::PrintToString(shape);
          continue;
        }
        ++stops;
        EXPECT_EQ(1, run.exitStatus);
        EXPECT_TRUE(run.standardError.starts_with("corvanto-admin: ")) << run.standardError;
        EXPECT_TRUE(run.standardError.ends_with(std::string(fault.message) + "\n"))
            << run.standardError;
        if (now == fresh) {
          // The renames were done and putting the directory on the disk
          // failed: reported, since the change may not last a power cut.
          ++committedStops;
          EXPECT_EQ(freshShape, Shape(node));
          continue;
        }
        EXPECT_EQ(old, now);
        EXPECT_EQ(oldShape, Shape(node));
      }
    }
    std::cout << walk.name << " fault walk: " << calls << " file calls x " << std::size(kWalkedFaults)
              << " faults: " << stops << " stops (" << committedStops << " after the renames), "
              << passed << " passed over\n";
  }
}

// A kill at any file call leaves each bulletin old or new, never cut, the
// ASCII one never new before the ANSI one; the next run clears what the kill
// left and goes on from there.
TEST(AdminFaultWalk, AKillAtAnyFileCallLeavesEachBulletinOldOrNew) {
  const Board board = MakeBoard();
  for (const Walk& walk : kWalks) {
    SCOPED_TRACE(walk.name);
    const std::vector<std::string> command = CommandOf(walk, board);
    TempDir reference;
    Prepare(reference, board);
    const Pair old = ReadPair(reference);
    const AdminResult clean = RunFaulty(reference, 0, "Kill", command);
    ASSERT_EQ(0, clean.exitStatus) << clean.standardError;
    const std::size_t calls = FileCallsOf(clean.standardOutput);
    const Pair fresh = ReadPair(reference);

    std::size_t betweenRenames = 0, bothOld = 0, bothNew = 0;
    for (std::size_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE("killed at file call " + std::to_string(call));
      TempDir node;
      node.Write("DORINFO1.DEF", DropFile("MARY", "ANNE"));
      Prepare(node, board);
      const AdminResult run = RunFaulty(node, call, "Kill", command);
      if (run.exitStatus == 0) continue;  // a call never made to fail (letting go of the lock)
      EXPECT_EQ(128 + 9, run.exitStatus);
      const Pair now = ReadPair(node);
      const bool ansiNew = now.ansi == fresh.ansi;
      const bool asciiNew = now.ascii == fresh.ascii;
      EXPECT_TRUE(ansiNew || now.ansi == old.ansi);
      EXPECT_TRUE(asciiNew || now.ascii == old.ascii);
      EXPECT_FALSE(asciiNew && !ansiNew);
      betweenRenames += ansiNew && !asciiNew;
      bothOld += !ansiNew && !asciiNew;
      bothNew += ansiNew && asciiNew;

      // The admin tool reads what the kill left; the door's next run clears
      // its leftovers and posts on top.
      EXPECT_EQ(0, RunAdminIn(node.path(), {"list"}).exitStatus);
      PostArticle(node, "Next", {"x"}, {"99"});
      for (const std::string& name : node.Listing()) {
        EXPECT_FALSE(name.ends_with(".TMP") || name.ends_with(".OLD")) << name;
      }
      // A kill between the renames is put back first: the pair agrees.
      const AdminResult check = RunAdminIn(node.path(), {"check"});
      EXPECT_EQ(0, check.exitStatus) << check.standardOutput;
    }
    EXPECT_EQ(1u, betweenRenames);
    std::cout << walk.name << " kill walk: " << calls << " file calls: " << bothOld
              << " left both old, " << bothNew << " both new, " << betweenRenames
              << " between the two renames\n";
  }
}

}  // namespace
}  // namespace corvanto
