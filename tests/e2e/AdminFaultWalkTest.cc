#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"
#include "support/FaultyFileServices.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

// The tool's report of a stop names the fault in the system's words (the
// walk's faults come from no system call, so the words that stand for
// them), at its end or before the door's message.
bool HoldsFaultReason(const std::string& report, const WalkedFault& walked) {
  FileFault fault = FileFault::None;
  FailureKind kind = FailureKind::Fault;
  if (!FailureNamed(walked.name, fault, kind)) return false;
  const std::string words = SystemWordsOf(fault);
  return report.ends_with(": " + words + "\n") ||
         report.find(": " + words + " (\"" + walked.message + "\" at ") != std::string::npos;
}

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
  node.Write("NEW.TXT", "Edited\nIts new body\n");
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
    {"edit", {"edit", "2", "--from", "NEW.TXT"}},
};

std::vector<std::string> CommandOf(const Walk& walk, const Board& board) {
  std::vector<std::string> command = walk.command;
  for (std::string& word : command) {
    if (word == "@V") word = board.version;
  }
  return command;
}

// A fault at any file call of a remove, a restore or an edit stops it with that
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
        EXPECT_TRUE(HoldsFaultReason(run.standardError, fault)) << run.standardError;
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
    std::cout << walk.name << " fault walk: " << calls << " file calls x "
              << std::size(kWalkedFaults) << " faults: " << stops << " stops (" << committedStops
              << " after the renames), " << passed << " passed over\n";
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

// The page of `html -o` over an old page, as the walks meet it: with a file
// that a killed write of the page left beside it, and without.
struct PageWalk {
  const char* name;
  bool leftover;
};

const PageWalk kPageWalks[] = {{"over an old page", false},
                               {"over an old page and a killed write's leftover", true}};

const std::vector<std::string> kPageCommand{"--textfiles", "txt\\", "html", "-o", "txt\\news.html"};
constexpr char kOldPage[] = "old page";
constexpr char kLeftover[] = "NEWS.HTML.0123456789ABCDEF.TMP";

void PreparePage(const TempDir& node, bool leftover) {
  std::filesystem::create_directory(node.path() / "TXT");
  node.Write("TXT/NEWS.ANS", Golden("worked-example/after", "NEWS.ANS"));
  node.Write("TXT/NEWS.HTML", kOldPage);
  if (leftover) node.Write(std::string("TXT/") + kLeftover, "half a page");
}

// TXT's entries once the page is written: no temporary file beside it.
const Names kPageShape{"NEWS.ANS", "NEWS.HTML"};

// TXT's entries but the leftover, which a fault at its own deletion may keep.
Names PageShape(const TempDir& node) {
  Names names = TempDirListing(node.path() / "TXT");
  std::erase(names, kLeftover);
  return names;
}

// What `html -o` does where no call fails: its count of file calls, and the
// page it writes.
struct PageRun {
  std::size_t calls = 0;
  std::string page;
};

PageRun CleanPageRun(bool leftover, const char* failure) {
  TempDir reference;
  PreparePage(reference, leftover);
  const AdminResult clean = RunFaulty(reference, 0, failure, kPageCommand);
  EXPECT_EQ(0, clean.exitStatus) << clean.standardError;
  EXPECT_EQ(kPageShape, TempDirListing(reference.path() / "TXT"));
  return {FileCallsOf(clean.standardOutput), reference.Read("TXT/NEWS.HTML")};
}

// A fault at any file call of `html -o` stops it with that fault's message
// and leaves the old page, or comes after the rename (putting the directory
// on the disk), where the new page stands; no temporary file is left.
TEST(AdminFaultWalk, NoFileCallLeavesTheHtmlPageCutOrATemporaryFileBehind) {
  for (const PageWalk& walk : kPageWalks) {
    SCOPED_TRACE(walk.name);
    const auto [calls, fresh] = CleanPageRun(walk.leftover, "DiskFull");
    ASSERT_NE(kOldPage, fresh);
    ASSERT_GT(calls, 5u);

    for (const WalkedFault& fault : kWalkedFaults) {
      std::size_t afterRename = 0;
      for (std::size_t call = 1; call <= calls; ++call) {
        SCOPED_TRACE(std::string(fault.name) + " at file call " + std::to_string(call));
        TempDir node;
        PreparePage(node, walk.leftover);
        const AdminResult run = RunFaulty(node, call, fault.name, kPageCommand);
        const std::string page = node.Read("TXT/NEWS.HTML");
        EXPECT_EQ(kPageShape, PageShape(node));
        if (run.exitStatus == 0) {  // passed over: deleting the leftover
          EXPECT_EQ(fresh, page);
          continue;
        }
        EXPECT_EQ(1, run.exitStatus);
        EXPECT_TRUE(run.standardError.starts_with("corvanto-admin: ")) << run.standardError;
        EXPECT_TRUE(HoldsFaultReason(run.standardError, fault)) << run.standardError;
        afterRename += page == fresh;
        EXPECT_TRUE(page == fresh || page == kOldPage) << page;
      }
      // The directory is put on the disk last, after the rename.
      EXPECT_EQ(1u, afterRename) << fault.name;
    }
  }
}

// A kill at any file call of `html -o` leaves the old page or the new one,
// never a part; the next `html -o` clears what the kill left.
TEST(AdminFaultWalk, AKillAtAnyFileCallLeavesTheOldPageOrTheNewOne) {
  for (const PageWalk& walk : kPageWalks) {
    SCOPED_TRACE(walk.name);
    const auto [calls, fresh] = CleanPageRun(walk.leftover, "Kill");

    std::size_t leftBehind = 0;
    for (std::size_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE("killed at file call " + std::to_string(call));
      TempDir node;
      PreparePage(node, walk.leftover);
      const AdminResult run = RunFaulty(node, call, "Kill", kPageCommand);
      // A call that is never made to fail: letting go of a lock (the new
      // page's, or a leftover's taken to be deleted).
      if (run.exitStatus == 0) continue;
      EXPECT_EQ(128 + 9, run.exitStatus);
      const std::string page = node.Read("TXT/NEWS.HTML");
      EXPECT_TRUE(page == kOldPage || page == fresh) << page;
      leftBehind += TempDirListing(node.path() / "TXT").size() > 2;

      const AdminResult next = RunAdminIn(node.path(), kPageCommand);
      EXPECT_EQ(0, next.exitStatus) << next.standardError;
      EXPECT_EQ(fresh, node.Read("TXT/NEWS.HTML"));
      EXPECT_EQ(kPageShape, TempDirListing(node.path() / "TXT"));
    }
    // Killed while the new page was being written, the write left its file.
    EXPECT_GT(leftBehind, 0u);
  }
}

// The board's web files as a walk meets them: the page and the feed.
Pair ReadWebFiles(const TempDir& node) {
  return {node.Read("WWW/index.html"), node.Read("WWW/feed.atom")};
}

// The feed's time changes from run to run, and so do the times of the
// bulletins the page was made from; the rest of them must not.
Pair WithoutFeedTime(Pair files) {
  static const std::regex time("<updated>[0-9T:Z-]+</updated>\n<author>");
  static const std::regex made("<meta name=\"corvanto-bulletins\" content=\"[^\"]*\">");
  files.ascii = std::regex_replace(files.ascii, time, "<updated>T</updated>\n<author>");
  files.ansi = std::regex_replace(files.ansi, made, "<meta name=\"corvanto-bulletins\">");
  return files;
}

// A fault at any file call of a remove with the web files on either stops
// the remove as a fault stops it without them, the web files as they were,
// or leaves the remove done: then each web file is the old one or the new one
// whole, no temporary file stays beside them, and a refresh that failed is
// told, never turned into a failure of the remove.
TEST(AdminFaultWalk, NoFileCallOfARefreshUndoesTheChangeOrLeavesAPartOfAWebFile) {
  const Board board = MakeBoard();
  // Every node's setting holds the same key, so that their feeds compare.
  const auto prepare = [&](const TempDir& node) {
    Prepare(node, board);
    std::filesystem::create_directory(node.path() / "WWW");
    node.Write("NEWS.WEB", "directory " + (node.path() / "WWW").string() +
                               "\r\ntitle Board\r\nkey 0123456789abcdef0123456789abcdef\r\n");
    ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "refresh"}).exitStatus);
  };
  const std::vector<std::string> command{"remove", "2"};
  TempDir reference;
  prepare(reference);
  const Pair oldBulletins = ReadPair(reference);
  const Pair oldWeb = WithoutFeedTime(ReadWebFiles(reference));
  const AdminResult clean = RunFaulty(reference, 0, "DiskFull", command);
  ASSERT_EQ(0, clean.exitStatus) << clean.standardError;
  const std::size_t calls = FileCallsOf(clean.standardOutput);
  const Pair freshBulletins = ReadPair(reference);
  const Pair freshWeb = WithoutFeedTime(ReadWebFiles(reference));
  ASSERT_NE(oldWeb.ansi, freshWeb.ansi);
  ASSERT_NE(oldWeb.ascii, freshWeb.ascii);

  std::size_t refreshFailures = 0;
  for (const WalkedFault& fault : kWalkedFaults) {
    for (std::size_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(fault.name) + " at file call " + std::to_string(call));
      TempDir node;
      prepare(node);
      const AdminResult run = RunFaulty(node, call, fault.name, command);
      const Pair web = WithoutFeedTime(ReadWebFiles(node));
      EXPECT_EQ((Names{"feed.atom", "index.html", "index.state"}),
                TempDirListing(node.path() / "WWW"));
      if (run.exitStatus != 0) {
        // The remove stopped: before its renames, or at putting the
        // directory on the disk after them, which it reports.
        EXPECT_EQ(1, run.exitStatus);
        const Pair now = ReadPair(node);
        EXPECT_TRUE(now == oldBulletins || now == freshBulletins) << run.standardError;
        EXPECT_EQ(oldWeb, web);
        continue;
      }
      EXPECT_EQ(freshBulletins, ReadPair(node));
      EXPECT_TRUE(web.ansi == oldWeb.ansi || web.ansi == freshWeb.ansi) << web.ansi;
      EXPECT_TRUE(web.ascii == oldWeb.ascii || web.ascii == freshWeb.ascii) << web.ascii;
      const bool told = run.standardError.find("were not refreshed") != std::string::npos;
      refreshFailures += told;
      if (!told) {
        EXPECT_EQ(freshWeb, web) << run.standardError;
      }
    }
  }
  EXPECT_GT(refreshFailures, 10u);
}

}  // namespace
}  // namespace corvanto
