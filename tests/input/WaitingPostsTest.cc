#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/WaitingArticles.h"
#include "input/WaitingPosts.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// A door that never starts: an entry the run comes to fails there.
const char kNoDoor[] = "/nonexistent/corvanto";

// Two entries of the board in `board`, saved in order.
std::vector<std::string> SaveTwo(const TempDir& board) {
  std::vector<std::string> names;
  for (int second = 0; second < 2; ++second) {
    WaitingArticle article;
    article.answer = "Subject\r\nBody\r\n";
    article.savedAt = LocalTime{{2026, 12, 24}, 9, 0, second};
    article.doorTail =
        "5 /TXTFILES(..\\..\\) /DATED(" + DateTextOf(article.savedAt.date).bytes() + ")";
    WaitingClaim claim;
    EXPECT_EQ(
        FileFault::None,
        SaveWaitingArticle(WaitingRoomOf((board.path() / "NEWS.WAIT").string()), article, claim));
    ReleaseWaitingEntry(claim);
    names.push_back(claim.name);
  }
  return names;
}

// The number of the call that reads the first entry's WAITING.INF.
std::size_t CallReadingFirstInfo(const std::string& room, const std::string& first) {
  FaultyFileServices counting;
  (void)PostWaitingArticles(room, kNoDoor, nullptr);
  const std::vector<std::string>& calls = counting.callNames();
  for (std::size_t call = 0; call < calls.size(); ++call) {
    if (calls[call].find("Open ") == 0 &&
        calls[call].find(first + "\\WAITING.INF") != std::string::npos) {
      return call + 1;
    }
  }
  return 0;
}

TEST(WaitingPosts, AFaultThatMayPassKeepsTheOrderAndABadEntryIsSetAside) {
  struct Case {
    FileFault fault;
    int leftWaiting;  // the first entry's fault may pass: both wait, in order
    int setAside;     // the first entry is bad: set aside, the second one tried
  };
  const Case cases[] = {
      {FileFault::DeviceIoError, 2, 0},
      {FileFault::TooManyFiles, 2, 0},
      {FileFault::AccessError, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FileFaultMessage(c.fault));
    TempDir board;
    const std::vector<std::string> names = SaveTwo(board);
    const std::string room = WaitingRoomOf((board.path() / "NEWS.WAIT").string());
    const std::size_t call = CallReadingFirstInfo(room, names[0]);
    ASSERT_NE(0u, call);
    // The counting run's door failed and recorded the entry held; the run
    // that fails meets the entry as the counting run did.
    ASSERT_TRUE(fs::remove(board.path() / "NEWS.WAIT" / names[0] / "STATE.INF"));
    WaitingPostsResult result;
    {
      FaultyFileServices failing(call, c.fault);
      result = PostWaitingArticles(room, kNoDoor, nullptr);
    }
    EXPECT_EQ(0, result.posted);
    EXPECT_EQ(c.leftWaiting, result.leftWaiting);
    EXPECT_EQ(c.setAside, result.setAside);
    EXPECT_EQ(names, WaitingEntryNames(room));
    WaitingClaim claim;
    ASSERT_TRUE(ClaimWaitingEntry(room, names[0], claim));
    WaitingArticle article;
    EXPECT_EQ(c.setAside > 0 ? EntryContent::SetAside : EntryContent::Waiting,
              ReadWaitingEntry(claim, article))
        << article.problem;
    ReleaseWaitingEntry(claim);
  }
}

// The posts after a caller's own leave an entry that another process holds,
// and every later one, to it; a link in an entry's place is no such entry,
// only passed over.
TEST(WaitingPosts, TheBacklogPassesOverALinkAndStopsAtAHeldEntry) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir board;
  const std::vector<std::string> names = SaveTwo(board);
  const std::string room = WaitingRoomOf((board.path() / "NEWS.WAIT").string());
  fs::create_directories(board.path() / "ELSEWHERE");
  fs::create_directory_symlink(board.path() / "ELSEWHERE",
                               board.path() / "NEWS.WAIT" / "20261224-085959-0001-1");
  WaitingClaim held;
  ASSERT_TRUE(ClaimWaitingEntry(room, names[0], held));
  const WaitingPostsResult result = PostWaitingBacklog(room, kNoDoor);
  ReleaseWaitingEntry(held);
  EXPECT_EQ(1, result.setAside);
  EXPECT_EQ(0, result.leftWaiting);
  // The later entry was left to the holder: no door was tried on it.
  EXPECT_FALSE(fs::exists(board.path() / "NEWS.WAIT" / names[1] / "STATE.INF"));
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(board.path() / "ELSEWHERE"));
}

}  // namespace
}  // namespace corvanto
