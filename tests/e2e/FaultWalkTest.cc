#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/E2e.h"
#include "input/AnswerFile.h"
#include "support/FaultyFileServices.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

const std::string kAnswer = "A subject\r\nA body line\r\n\r\n";

struct Bulletins {
  std::string ansi;
  std::string ascii;
};

void PrepareNode(const TempDir& node, const Bulletins& old) {
  node.Write("CORVANTO.ASW", kAnswer);
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  node.Write("NEWS.ANS", old.ansi);
  node.Write("NEWS.ASC", old.ascii);
}

// Two earlier articles in each bulletin, as the door wrote them.
Bulletins EarlierNews() {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("MARY", "ANNE"));
  for (const char* answer : {"First news\r\nOld body\r\n", "Second news\r\nMore\r\n"}) {
    node.Write("CORVANTO.ASW", answer);
    EXPECT_EQ(0, RunDoorIn(node, {}).exitStatus);
  }
  return {node.Read("NEWS.ANS"), node.Read("NEWS.ASC")};
}

// The markers that a commit makes beside the bulletins while it posts.
bool IsMarker(const std::string& name) { return name.ends_with(".CMT") || name.ends_with(".PST"); }

const Names kUsedUp{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"};

// The run after a failed or killed one: the article stands once in both
// bulletins, as a run that nothing stopped left them, and nothing is left.
void ExpectTheNextRunPostsOnce(const TempDir& node, const Bulletins& fresh) {
  const ProgramResult next = RunDoorIn(node, {"9"});
  EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
  EXPECT_TRUE(next.standardOutput.ends_with("\x1b[31mDone\x1b[0m\r\n")) << next.standardOutput;
  EXPECT_EQ(fresh.ansi, node.Read("NEWS.ANS"));
  EXPECT_EQ(fresh.ascii, node.Read("NEWS.ASC"));
  EXPECT_EQ(kUsedUp, node.Listing());
}

// A node where the article is posted and used up and only its marker is
// left: the next post, another caller's, settles the marker away, and the
// bulletins are those the same post gives where nothing was ever stopped.
void ExpectTheNextPostLeavesNoMarker(const TempDir& node, const Bulletins& fresh) {
  const std::string later = "Later news\r\nNext body\r\n";
  TempDir clean;
  clean.Write("DORINFO1.DEF", node.Read("DORINFO1.DEF"));
  clean.Write("NEWS.ANS", fresh.ansi);
  clean.Write("NEWS.ASC", fresh.ascii);
  clean.Write("CORVANTO.ASW", later);
  ASSERT_EQ(0, RunDoorIn(clean, {"9"}).exitStatus);
  node.Write("CORVANTO.ASW", later);
  const ProgramResult next = RunDoorIn(node, {"9"});
  EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
  EXPECT_EQ(clean.Read("NEWS.ANS"), node.Read("NEWS.ANS"));
  EXPECT_EQ(clean.Read("NEWS.ASC"), node.Read("NEWS.ASC"));
  EXPECT_EQ(kUsedUp, node.Listing());
}

ProgramResult RunFaulty(const TempDir& node, std::size_t call, const char* fault) {
  return RunProgram(CORVANTO_FAULTY_BINARY, node.path(), {std::to_string(call), fault, "9"});
}

// A full run with nothing made to fail: the new bulletins it writes and the
// number of file calls it makes.
void RunWithoutFault(const Bulletins& old, const char* fault, Bulletins& fresh,
                     std::size_t& calls) {
  TempDir node;
  PrepareNode(node, old);
  const ProgramResult run = RunFaulty(node, 0, fault);
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
  calls = FileCallsOf(run.standardOutput);
  fresh = {node.Read("NEWS.ANS"), node.Read("NEWS.ASC")};
  ASSERT_NE(old.ansi, fresh.ansi);
  ASSERT_FALSE(node.Has("CORVANTO.ASW"));
}

// A fault at any file call of a full run stops it with the message of that
// fault; the answer file stays, and the bulletins are either both old or
// (once both renames are done) both new, with no temporary file left; the
// next run then posts the article once.
TEST(FaultWalk, NoFileCallLosesAnArticleOrTearsABulletin) {
  const Bulletins old = EarlierNews();
  Bulletins fresh;
  std::size_t calls = 0;
  ASSERT_NO_FATAL_FAILURE(RunWithoutFault(old, "DiskFull", fresh, calls));
  ASSERT_GT(calls, 20u);

  std::size_t stops = 0, committedStops = 0, completed = 0;
  for (const WalkedFault& fault : kWalkedFaults) {
    for (std::size_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(fault.name) + " at file call " + std::to_string(call));
      TempDir node;
      PrepareNode(node, old);
      const ProgramResult run = RunFaulty(node, call, fault.name);
      const Bulletins now{node.Read("NEWS.ANS"), node.Read("NEWS.ASC")};
      const bool allOld = now.ansi == old.ansi && now.ascii == old.ascii;
      const bool allNew = now.ansi == fresh.ansi && now.ascii == fresh.ascii;
      EXPECT_TRUE(allOld || allNew);
      Names listing = node.Listing();
      if (run.exitStatus == 0) {
        // Only a failure that comes too late to matter is passed over: the
        // removal of the old bulletin kept aside, which the next run clears,
        // or of the marker once the answer is used up.
        ++completed;
        EXPECT_TRUE(allNew);
        std::erase_if(listing, [](const std::string& name) {
          return name.ends_with(".OLD") || IsMarker(name);
        });
        EXPECT_EQ(kUsedUp, listing);
        continue;
      }
      ++stops;
      committedStops += allNew ? 1 : 0;
      EXPECT_EQ(1, run.exitStatus);
      EXPECT_NE(std::string::npos, run.standardOutput.find("\r\n" + std::string(fault.message) +
                                                           " in module CORVANTO at address "))
          << run.standardOutput;
      EXPECT_EQ(kAnswer, node.Read("CORVANTO.ASW"));
      std::erase(listing, "NEWS.LCK");  // the lock file stays, never held by a dead run
      // A stop after the renames leaves the commit's marker, which tells the
      // next run that the article is posted.
      const auto marker = std::find_if(listing.begin(), listing.end(), IsMarker);
      EXPECT_EQ(allNew, marker != listing.end());
      if (marker != listing.end()) listing.erase(marker);
      EXPECT_EQ((Names{"CORVANTO.ASW", "DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC"}), listing);
      ExpectTheNextRunPostsOnce(node, fresh);
    }
  }
  std::cout << "fault walk: " << calls << " file calls x " << std::size(kWalkedFaults)
            << " faults: " << stops << " stops (" << committedStops << " after the commit), "
            << completed << " runs passed the fault over\n";
  RecordProperty("file_calls", static_cast<int>(calls));
}

// A crash at any file call leaves each bulletin old or new, never cut, and
// the article either posted or still waiting; the next run then succeeds,
// clears what the crash left behind, and the article stands exactly once in
// both bulletins: a run killed after its renames is not posted again.
TEST(FaultWalk, ACrashAtAnyFileCallLosesNothingAndTheNextRunSucceeds) {
  const Bulletins old = EarlierNews();
  Bulletins fresh;
  std::size_t calls = 0;
  ASSERT_NO_FATAL_FAILURE(RunWithoutFault(old, "Kill", fresh, calls));
  std::size_t betweenRenames = 0, posted = 0, waiting = 0, postedWaiting = 0, markerLeft = 0;
  std::size_t afterRun = 0;  // killed in the web refresh once everything was done
  for (std::size_t call = 1; call <= calls; ++call) {
    SCOPED_TRACE("killed at file call " + std::to_string(call));
    TempDir node;
    PrepareNode(node, old);
    const ProgramResult run = RunFaulty(node, call, "Kill");
    if (run.exitStatus == 0)
      continue;  // a call that is never made to fail (letting go of the lock)
    EXPECT_EQ(128 + 9, run.exitStatus);
    const bool ansiNew = node.Read("NEWS.ANS") == fresh.ansi;
    const bool asciiNew = node.Read("NEWS.ASC") == fresh.ascii;
    EXPECT_TRUE(ansiNew || node.Read("NEWS.ANS") == old.ansi);
    EXPECT_TRUE(asciiNew || node.Read("NEWS.ASC") == old.ascii);
    EXPECT_FALSE(asciiNew && !ansiNew);
    const bool answerKept = node.Has("CORVANTO.ASW");
    if (!(ansiNew && asciiNew)) {
      EXPECT_EQ(kAnswer, node.Read("CORVANTO.ASW"));
    }
    betweenRenames += ansiNew && !asciiNew ? 1 : 0;
    postedWaiting += ansiNew && asciiNew && answerKept ? 1 : 0;
    (answerKept ? waiting : posted) += 1;

    if (!answerKept) {
      // Killed between the answer's deletion and its marker's: the article
      // is posted and used up, and the marker alone is left until the next
      // commit, which removes it.
      Names listing = node.Listing();
      const std::size_t markers = std::erase_if(listing, IsMarker);
      markerLeft += markers;
      afterRun += markers == 0 && ansiNew && asciiNew ? 1 : 0;
      EXPECT_EQ(kUsedUp, listing);
      ExpectTheNextPostLeavesNoMarker(node, fresh);
      continue;
    }
    ExpectTheNextRunPostsOnce(node, fresh);
  }
  EXPECT_EQ(1u, betweenRenames);
  EXPECT_GT(postedWaiting, 0u);
  EXPECT_EQ(posted, markerLeft + afterRun);
  EXPECT_LE(markerLeft, 1u);
  std::cout << "crash walk: killed at each of " << calls << " file calls: " << waiting
            << " left the article waiting (" << postedWaiting << " of them once it was posted), "
            << posted << " after it was used up, " << betweenRenames
            << " between the two renames\n";
}

// A node as a run killed after its renames leaves it: the article posted,
// its answer still waiting (the run's last four calls delete the answer,
// then its marker, then let the lock go, then look for the web setting).
void PrepareKilledAfterItsRenames(const TempDir& node, const Bulletins& old, const Bulletins& fresh,
                                  std::size_t calls) {
  PrepareNode(node, old);
  ASSERT_EQ(128 + 9, RunFaulty(node, calls - 3, "Kill").exitStatus);
  ASSERT_EQ(fresh.ansi, node.Read("NEWS.ANS"));
  ASSERT_EQ(fresh.ascii, node.Read("NEWS.ASC"));
  ASSERT_TRUE(node.Has("CORVANTO.ASW"));
}

// A kill at any file call of the run that meets such an answer again loses
// nothing, and the run after it posts nothing twice.
TEST(FaultWalk, AKillWhileARunFindsItsArticlePostedPostsNothingTwice) {
  const Bulletins old = EarlierNews();
  Bulletins fresh;
  std::size_t calls = 0;
  ASSERT_NO_FATAL_FAILURE(RunWithoutFault(old, "Kill", fresh, calls));
  std::size_t nextCalls = 0;
  {
    TempDir node;
    ASSERT_NO_FATAL_FAILURE(PrepareKilledAfterItsRenames(node, old, fresh, calls));
    const ProgramResult run = RunFaulty(node, 0, "Kill");
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    nextCalls = FileCallsOf(run.standardOutput);
    EXPECT_LT(nextCalls, calls);  // nothing is scanned or written
    EXPECT_EQ(fresh.ansi, node.Read("NEWS.ANS"));
    EXPECT_EQ(kUsedUp, node.Listing());
  }
  std::size_t markerLeft = 0;
  for (std::size_t call = 1; call <= nextCalls; ++call) {
    SCOPED_TRACE("killed at file call " + std::to_string(call));
    TempDir node;
    ASSERT_NO_FATAL_FAILURE(PrepareKilledAfterItsRenames(node, old, fresh, calls));
    if (RunFaulty(node, call, "Kill").exitStatus == 0) continue;  // the unlock
    EXPECT_EQ(fresh.ansi, node.Read("NEWS.ANS"));
    EXPECT_EQ(fresh.ascii, node.Read("NEWS.ASC"));
    if (!node.Has("CORVANTO.ASW")) {
      Names listing = node.Listing();
      markerLeft += std::erase_if(listing, IsMarker);
      EXPECT_EQ(kUsedUp, listing);
      ExpectTheNextPostLeavesNoMarker(node, fresh);
      continue;
    }
    ExpectTheNextRunPostsOnce(node, fresh);
  }
  EXPECT_EQ(1u, markerLeft);
}

// A board whose waiting room holds one entry, as corvanto-post saved it.
struct WaitingBoard {
  TempDir board;
  std::filesystem::path entry = board.path() / "NEWS.WAIT" / "20270104-013000-0001-4242";

  explicit WaitingBoard(const Bulletins& old) {
    std::filesystem::create_directories(entry);
    board.Write("NEWS.ANS", old.ansi);
    board.Write("NEWS.ASC", old.ascii);
    WriteBytes(entry / "CORVANTO.ASW", kAnswer);
    WriteBytes(entry / "DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    WriteBytes(entry / "WAITING.INF", "saved 2027-01-04 01:30:00\ntail 9 /TXTFILES(..\\..\\)\n");
  }
  ProgramResult RunDoor(std::size_t call) const {
    return RunProgram(CORVANTO_FAULTY_BINARY, entry,
                      {std::to_string(call), "Kill", "9", "/TXTFILES(..\\..\\)"});
  }
  std::vector<std::string> Markers() const {
    std::vector<std::string> markers = TempDirListing(board.path());
    std::erase_if(markers, [](const std::string& name) { return !IsMarker(name); });
    return markers;
  }
};

// Right after an upgrade, the marker that the previous version's door left
// for an entry still waiting (killed after its renames; its key drawn from
// the entry's path, its answer named by that path) still tells the next
// run that the article is posted.
TEST(FaultWalk, AMarkerOfThePreviousVersionForAWaitingEntryIsStillSettled) {
  const Bulletins old = EarlierNews();
  std::size_t calls = 0;
  Bulletins fresh;
  {
    const WaitingBoard whole(old);
    const ProgramResult run = whole.RunDoor(0);
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    calls = FileCallsOf(run.standardOutput);
    fresh = {whole.board.Read("NEWS.ANS"), whole.board.Read("NEWS.ASC")};
  }
  const WaitingBoard killed(old);
  ASSERT_EQ(128 + 9, killed.RunDoor(calls - 2).exitStatus);
  ASSERT_EQ(fresh.ansi, killed.board.Read("NEWS.ANS"));
  ASSERT_TRUE(std::filesystem::exists(killed.entry / "CORVANTO.ASW"));
  const std::vector<std::string> markers = killed.Markers();
  ASSERT_EQ(1u, markers.size());
  // The marker as the previous version named and filled it.
  const std::string path = std::filesystem::canonical(killed.entry).string();
  char key[20];
  std::snprintf(key, sizeof key, "%016llX",
                static_cast<unsigned long long>(AnswerKey(path, kAnswer)));
  const std::string former = "NEWS." + std::string(key) + markers[0].substr(5 + 16);
  std::filesystem::remove(killed.board.path() / markers[0]);
  killed.board.Write(former, path + "\\CORVANTO.ASW");
  const ProgramResult next = killed.RunDoor(0);
  EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
  EXPECT_EQ(fresh.ansi, killed.board.Read("NEWS.ANS"));
  EXPECT_EQ(fresh.ascii, killed.board.Read("NEWS.ASC"));
  EXPECT_FALSE(std::filesystem::exists(killed.entry / "CORVANTO.ASW"));
  EXPECT_EQ(std::vector<std::string>{}, killed.Markers());
}

// A board that keeps two articles, where the new article is as long as the
// one it pushes out: the new bulletins have the old ones' lengths, and only
// their time of change tells them apart. A run killed after its renames is
// still known by its marker, and the next run does not post it again.
TEST(FaultWalk, ARunKilledAfterItsRenamesIsKnownWhereTheBulletinsKeepTheirLength) {
  const std::vector<std::string> keepTwo{"2"};
  const std::string answer = "News new\r\nA body line\r\n";
  Bulletins old;
  {
    TempDir seed;
    seed.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    for (const char* earlier : {"News one\r\nA body line\r\n", "News two\r\nA body line\r\n",
                                "News 2.5\r\nA body line\r\n"}) {
      seed.Write("CORVANTO.ASW", earlier);
      ASSERT_EQ(0, RunDoorIn(seed, keepTwo).exitStatus);
    }
    old = {seed.Read("NEWS.ANS"), seed.Read("NEWS.ASC")};
  }
  const auto prepare = [&](const TempDir& node) {
    node.Write("CORVANTO.ASW", answer);
    node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    node.Write("NEWS.ANS", old.ansi);
    node.Write("NEWS.ASC", old.ascii);
  };
  Bulletins fresh;
  std::size_t calls = 0;
  {
    TempDir node;
    prepare(node);
    const ProgramResult run = RunProgram(CORVANTO_FAULTY_BINARY, node.path(), {"0", "Kill", "2"});
    ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
    calls = FileCallsOf(run.standardOutput);
    fresh = {node.Read("NEWS.ANS"), node.Read("NEWS.ASC")};
  }
  ASSERT_NE(old.ansi, fresh.ansi);
  ASSERT_EQ(old.ansi.size(), fresh.ansi.size());
  ASSERT_EQ(old.ascii.size(), fresh.ascii.size());

  TempDir node;
  prepare(node);
  // The run's last four calls delete the answer, then its marker, then let
  // the lock go, then look for the web setting: killed before them, the
  // article is posted and still waits.
  ASSERT_EQ(128 + 9, RunProgram(CORVANTO_FAULTY_BINARY, node.path(),
                                {std::to_string(calls - 3), "Kill", "2"})
                         .exitStatus);
  ASSERT_EQ(fresh.ansi, node.Read("NEWS.ANS"));
  ASSERT_TRUE(node.Has("CORVANTO.ASW"));
  const ProgramResult next = RunDoorIn(node, keepTwo);
  EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
  EXPECT_EQ(fresh.ansi, node.Read("NEWS.ANS"));
  EXPECT_EQ(fresh.ascii, node.Read("NEWS.ASC"));
  EXPECT_EQ(kUsedUp, node.Listing());
}

}  // namespace
}  // namespace corvanto
