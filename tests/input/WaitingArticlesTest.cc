#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/WaitingTail.h"
#include "input/WaitingArticles.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// The door's own reading of the tails, as the programs that post use it.
struct DoorTails {
  DoorTails() { UseDoorTailReader(&ReadTailAsDoor); }
  ~DoorTails() { UseDoorTailReader(nullptr); }
};

// A drop file as corvanto-post writes one, naming FIRST LAST.
std::string DorInfoNaming(const std::string& first, const std::string& last) {
  return "CORVANTO-POST\r\nSYSOP\r\n\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" + last +
         "\r\n\r\n1\r\n0\r\n60\r\n";
}

WaitingArticle SampleArticle() {
  WaitingArticle article;
  article.answer = "Subject\r\nBody\r\n";
  article.dorInfo = DorInfoNaming("ANN", "LEE");
  article.poster = "Ann Lee";
  article.doorTail = "5 /TXTFILES(..\\..\\) /DATED(12-24-2026)";
  article.savedAt = LocalTime{{2026, 12, 24}, 9, 5, 7};
  return article;
}

std::string RoomIn(const TempDir& board) { return (board.path() / "NEWS.WAIT").string() + "\\"; }

TEST(WaitingArticles, AnEntryIsSavedWholeAndReadBackAsSaved) {
  const DoorTails tails;
  TempDir board;
  const std::string room = RoomIn(board);
  WaitingClaim first, second;
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), first));
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), second));
  // Both in the same second: the sequence keeps them in the order saved.
  const std::vector<std::string> names = WaitingEntryNames(room);
  ASSERT_EQ((std::vector<std::string>{first.name, second.name}), names);
  EXPECT_EQ(0u, first.name.rfind("20261224-090507-0001-", 0)) << first.name;
  EXPECT_EQ(0u, second.name.rfind("20261224-090507-0002-", 0)) << second.name;
  EXPECT_EQ(
      (std::vector<std::string>{"CORVANTO.ASW", "DORINFO1.DEF", "POSTING.LCK", "WAITING.INF"}),
      TempDirListing(board.path() / "NEWS.WAIT" / first.name));

  // A held entry is nobody else's; let go, it can be claimed and read.
  WaitingClaim other;
  EXPECT_FALSE(ClaimWaitingEntry(room, first.name, other));
  ReleaseWaitingEntry(first);
  ASSERT_TRUE(ClaimWaitingEntry(room, first.name, other));
  WaitingArticle read;
  ASSERT_EQ(EntryContent::Waiting, ReadWaitingEntry(other, read));
  const WaitingArticle saved = SampleArticle();
  EXPECT_EQ(saved.answer, read.answer);
  EXPECT_EQ(saved.dorInfo, read.dorInfo);
  EXPECT_EQ(saved.poster, read.poster);
  EXPECT_EQ(saved.doorTail, read.doorTail);
  EXPECT_EQ("2026-12-24 09:05:07", TimeText(read.savedAt));

  // Once the door used the answer up, the entry reads as posted and goes.
  fs::remove(board.path() / "NEWS.WAIT" / first.name / "CORVANTO.ASW");
  EXPECT_EQ(EntryContent::Posted, ReadWaitingEntry(other, read));
  EXPECT_TRUE(RemoveWaitingEntry(other));
  EXPECT_EQ(std::vector<std::string>{second.name}, WaitingEntryNames(room));
  ReleaseWaitingEntry(second);
}

TEST(WaitingArticles, AFaultAtAnyCallOfTheSaveLeavesNoEntry) {
  const DoorTails tails;
  std::size_t calls = 0;
  {
    TempDir board;
    FaultyFileServices files;
    WaitingClaim claim;
    ASSERT_EQ(FileFault::None, SaveWaitingArticle(RoomIn(board), SampleArticle(), claim));
    ReleaseWaitingEntry(claim);
    calls = files.calls();
  }
  for (const WalkedFault& walked : kWalkedFaults) {
    for (std::size_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(walked.name) + " at call " + std::to_string(call));
      TempDir board;
      FileFault fault;
      FailureKind kind;
      ASSERT_TRUE(FailureNamed(walked.name, fault, kind));
      FaultyFileServices files(call, fault);
      WaitingClaim claim;
      const FileFault saved = SaveWaitingArticle(RoomIn(board), SampleArticle(), claim);
      const std::vector<std::string>& made = files.callNames();
      const std::string failedCall = call <= made.size() ? made[call - 1] : "(not reached)";
      // Saved means whole; a fault leaves nothing.
      if (saved == FileFault::None) {
        ReleaseWaitingEntry(claim);
        WaitingClaim again;
        ASSERT_TRUE(ClaimWaitingEntry(RoomIn(board), claim.name, again)) << failedCall;
        WaitingArticle read;
        EXPECT_EQ(EntryContent::Waiting, ReadWaitingEntry(again, read)) << failedCall;
        EXPECT_EQ(SampleArticle().answer, read.answer) << failedCall;
        ReleaseWaitingEntry(again);
      } else {
        EXPECT_FALSE(claim.held);
        EXPECT_EQ(std::vector<std::string>{}, WaitingEntryNames(RoomIn(board))) << failedCall;
      }
    }
  }
}

TEST(WaitingArticles, OnlyNamesOfTheEntryFormAreEntries) {
  struct Case {
    const char* name;
    bool entry;
  };
  const Case cases[] = {
      {"20261224-090507-0001-4242", true},   {"20261224-090507-0001-1", true},
      {"20261224-090507-0001-", false},      {"20261224-090507-001-4242", false},
      {"20261224-0905070-0001-4242", false}, {"x0261224-090507-0001-4242", false},
      {"20261224-090507-0001-42a", false},   {"NEWS.ANS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.entry, IsWaitingEntryName(c.name));
  }
}

}  // namespace
}  // namespace corvanto
