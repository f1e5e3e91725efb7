#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "input/WaitingArticles.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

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

// Gives the room's path with a backslash at its end. Nothing here creates the directory, so the
// first save has to make it.
std::string RoomIn(const TempDir& board) { return (board.path() / "NEWS.WAIT").string() + "\\"; }

TEST(WaitingArticles, AnEntryIsSavedWholeAndReadBackAsSaved) {
  TempDir board;
  const std::string room = RoomIn(board);
  WaitingClaim first, second;
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), first));
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), second));
  // Both in the same second: the sequence keeps them in the order saved.
  const std::vector<std::string> names = WaitingEntryNames(room);
  ASSERT_EQ((std::vector<std::string>{first.name, second.name}), names);
  // rfind with position 0 looks at the start alone, which makes it a prefix test. The digits after
  // the last hyphen are not foretold.
  EXPECT_EQ(0u, first.name.rfind("20261224-090507-0001-", 0)) << first.name;
  EXPECT_EQ(0u, second.name.rfind("20261224-090507-0002-", 0)) << second.name;
  EXPECT_EQ(
      (std::vector<std::string>{"CORVANTO.ASW", "DORINFO1.DEF", "POSTING.LCK", "WAITING.INF"}),
      TempDirListing(board.path() / "NEWS.WAIT" / first.name));

  // A held entry is nobody else's; let go, it can be claimed and read.
  WaitingClaim other;
  // The save's own claim still holds the entry, so a second claim is refused until the release
  // below.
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
  // The missing answer file alone marks the entry as posted; its other files are still there.
  EXPECT_EQ(EntryContent::Posted, ReadWaitingEntry(other, read));
  EXPECT_TRUE(RemoveWaitingEntry(other));
  // The second entry is still held by its claim, and a held entry is listed all the same.
  EXPECT_EQ(std::vector<std::string>{second.name}, WaitingEntryNames(room));
  ReleaseWaitingEntry(second);
}

// The first block counts the file calls of a save without faults. The walk then repeats the save
// in a fresh directory for each kind of fault and each call number.
TEST(WaitingArticles, AFaultAtAnyCallOfTheSaveLeavesNoEntry) {
  std::size_t calls = 0;
  {
    TempDir board;
    FaultyFileServices files;
    WaitingClaim claim;
    ASSERT_EQ(FileFault::None, SaveWaitingArticle(RoomIn(board), SampleArticle(), claim));
    ReleaseWaitingEntry(claim);
    // The count takes in the calls of the release as well, so the highest numbers may lie beyond
    // the save itself.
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
      // Calls are numbered from 1 and the list from 0, so call 3 is made[2]. A fault set for a
      // later call than the save made was not reached.
      const std::string failedCall = call <= made.size() ? made[call - 1] : "(not reached)";
      // Saved means whole; a fault leaves nothing.
      if (saved == FileFault::None) {
        // A save may succeed despite the fault, or before it is reached. Then the entry must be
        // claimable and complete, and it is released first because a held one cannot be claimed.
        ReleaseWaitingEntry(claim);
        WaitingClaim again;
        ASSERT_TRUE(ClaimWaitingEntry(RoomIn(board), claim.name, again)) << failedCall;
        WaitingArticle read;
        EXPECT_EQ(EntryContent::Waiting, ReadWaitingEntry(again, read)) << failedCall;
        EXPECT_EQ(SampleArticle().answer, read.answer) << failedCall;
        ReleaseWaitingEntry(again);
      } else {
        // A failed save leaves the claim unheld, so the caller has nothing to release.
        EXPECT_FALSE(claim.held);
        EXPECT_EQ(std::vector<std::string>{}, WaitingEntryNames(RoomIn(board))) << failedCall;
      }
    }
  }
}

// A power cut keeps only what reached the disk: each file of the entry is on
// it before the rename that makes the entry whole, and the entry's and the
// room's directories after it; nothing is flushed that the entry does not
// need. Checked by the order of the file calls, as a kill cannot show it.
TEST(WaitingArticles, TheSavePutsEachFileOnTheDiskBeforeTheEntryCountsAsWhole) {
  TempDir board;
  FaultyFileServices recording;
  WaitingClaim claim;
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(RoomIn(board), SampleArticle(), claim));
  ReleaseWaitingEntry(claim);
  const std::vector<std::string>& calls = recording.callNames();
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const std::string entry = RoomIn(board) + claim.name + "\\";
  const auto renamed = at("Rename " + entry + "WAITING.TMP " + entry + "WAITING.INF");
  ASSERT_LT(renamed, std::ssize(calls));
  for (const char* file : {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.TMP"}) {
    SCOPED_TRACE(file);
    EXPECT_LT(at("FlushToDisk " + entry + file), renamed);
  }
  EXPECT_GT(at("FlushDirectory " + entry), renamed);
  EXPECT_GT(at("FlushDirectory " + RoomIn(board)), at("FlushDirectory " + entry));
  EXPECT_EQ(3u, recording.CountOf("FlushToDisk"));
  EXPECT_EQ(2u, recording.CountOf("FlushDirectory"));
}

// The form is eight digits, six digits, four digits and a last group of one or more digits, with
// hyphens between. The false rows break one group each: an empty last group, three digits for
// four, seven for six, or a letter among the digits.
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

TEST(WaitingArticles, AnEntryIsPostedOnlyWhenItsTailPostsItsOwnArticleToItsOwnBoard) {
  struct Case {
    const char* prefix;  // the board's prefix, as the room's name holds it
    std::string tail;
    EntryContent content;
    const char* problem;  // part of the reason, for Refused
  };
  const std::string dated = " /DATED(12-24-2026)";
  const Case cases[] = {
      {"NEWS", "5 /TXTFILES(..\\..\\) /KEEPCASE" + dated, EntryContent::Waiting, ""},
      {"NEWS", "/TXTFILES(..\\..\\)" + dated, EntryContent::Waiting, ""},
      {"NEWS", "5 /TXTFILES(../../) /ALTERNATE(news)" + dated, EntryContent::Waiting, ""},
      {"NEWS", "5 /ASCII /TXTFILES(..\\..\\)" + dated, EntryContent::Waiting, ""},
      // A prefix with a directory: the room lies deeper, the way back is longer.
      {"SUB\\DAILY", "5 /TXTFILES(..\\..\\..\\) /ALTERNATE(SUB\\DAILY)" + dated,
       EntryContent::Waiting, ""},
      {"SUB\\DAILY", "5 /TXTFILES(..\\..\\) /ALTERNATE(DAILY)" + dated, EntryContent::Waiting, ""},
      {"NEWS", "5 /TXTFILES(ELSEWHERE/) /ALTERNATE(NAME) /DATED(01-01-1999)", EntryContent::Refused,
       "names the bulletins"},
      {"NEWS", "5 /TXTFILES(\\TMP\\)" + dated, EntryContent::Refused, "names the bulletins"},
      {"NEWS", "5 /TXTFILES(..\\..\\..\\)" + dated, EntryContent::Refused, "names the bulletins"},
      {"NEWS", "5 /TXTFILES(..\\..\\) /ALTERNATE(NAME)" + dated, EntryContent::Refused,
       "names the bulletins"},
      {"NEWS", "5 /TXTFILES(..\\..\\) /ALTERNATE(..\\NEWS)" + dated, EntryContent::Refused,
       "names the bulletins"},
      {"NEWS", "5 /TXTFILES(..\\..\\)", EntryContent::Refused, "dates the article today"},
      {"NEWS", "5 /TXTFILES(..\\..\\) /DATED(01-01-1999)", EntryContent::Refused,
       "dates the article \"01-01-1999\", not 12-24-2026"},
      {"NEWS", "5 /TXTFILES(..\\..\\) /DATED(1999)", EntryContent::Refused, "cannot read"},
      {"NEWS", "1E999 /TXTFILES(..\\..\\)" + dated, EntryContent::Refused, "cannot read"},
      {"NEWS", "5 /TXTFILES(..\\..\\) /BORDER(99999%)" + dated, EntryContent::Refused,
       "cannot read"},
      {"NEWS", "5 /TXTFILES(..\\..\\) HELP" + dated, EntryContent::Refused, "help screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + ": " + c.tail);
    TempDir board;
    fs::create_directories(board.path() / "SUB");
    const std::string room = (board.path() / c.prefix).string() + ".WAIT\\";
    WaitingArticle article = SampleArticle();
    article.doorTail = c.tail;
    WaitingClaim claim;
    ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, article, claim));
    WaitingArticle read;
    EXPECT_EQ(c.content, ReadWaitingEntry(claim, read)) << read.problem;
    EXPECT_NE(std::string::npos, read.problem.find(c.problem)) << read.problem;
    ReleaseWaitingEntry(claim);
  }
}

TEST(WaitingArticles, AnEntrySetAsideStaysAsideUntilItsStateGoes) {
  TempDir board;
  const std::string room = RoomIn(board);
  WaitingArticle article = SampleArticle();
  article.dorInfo = "CORVANTO-POST\r\nSYSOP\r\n";  // fewer lines than the door reads
  WaitingClaim claim;
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, article, claim));
  WaitingArticle read;
  ASSERT_EQ(EntryContent::Refused, ReadWaitingEntry(claim, read));
  EXPECT_NE(std::string::npos, read.problem.find("twelve lines")) << read.problem;
  ASSERT_EQ(FileFault::None, SetWaitingEntryAside(claim, read.problem));
  const fs::path entry = board.path() / "NEWS.WAIT" / claim.name;
  EXPECT_EQ((std::vector<std::string>{"CORVANTO.ASW", "DORINFO1.DEF", "POSTING.LCK", "STATE.INF",
                                      "WAITING.INF"}),
            TempDirListing(entry));

  // Put right meanwhile, it is still aside: only the sysop takes it back.
  WriteBytes(entry / "DORINFO1.DEF", DorInfoNaming("ANN", "LEE"));
  WaitingArticle again;
  EXPECT_EQ(EntryContent::SetAside, ReadWaitingEntry(claim, again));
  EXPECT_EQ(read.problem, again.problem);
  ASSERT_EQ(FileFault::None, ClearWaitingEntryState(claim));
  EXPECT_EQ(EntryContent::Waiting, ReadWaitingEntry(claim, again));
  EXPECT_EQ("Ann Lee", again.poster);
  ReleaseWaitingEntry(claim);
}

TEST(WaitingArticles, RemovingAnEntryTakesOnlyItsOwnFilesAndNeverGoesThroughALink) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir board;
  const std::string room = RoomIn(board);
  const fs::path outside = board.path() / "OUTSIDE";
  fs::create_directories(outside);
  WriteBytes(outside / "CORVANTO.ASW", "Outside\r\n");
  WriteBytes(outside / "KEEP.TXT", "kept\r\n");

  // A link in an entry's place is no entry: never claimed, never emptied.
  const std::string linked = "20261224-090507-0001-1";
  fs::create_directories(board.path() / "NEWS.WAIT");
  fs::create_directory_symlink(outside, board.path() / "NEWS.WAIT" / linked);
  WaitingClaim claim;
  EXPECT_FALSE(ClaimWaitingEntry(room, linked, claim));
  EXPECT_NE("", EntryPlaceProblem(room, linked));
  claim = WaitingClaim{room, linked, FileHandle{}, false};
  EXPECT_FALSE(RemoveWaitingEntry(claim));
  EXPECT_EQ((std::vector<std::string>{"CORVANTO.ASW", "KEEP.TXT"}), TempDirListing(outside));
  EXPECT_EQ(FileFault::None, RemoveStrayEntry(room, linked));
  EXPECT_EQ((std::vector<std::string>{"CORVANTO.ASW", "KEEP.TXT"}), TempDirListing(outside));

  // Inside an entry, a link and a stranger stay; the entry's own files go.
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), claim));
  const fs::path entry = board.path() / "NEWS.WAIT" / claim.name;
  fs::remove(entry / "DORINFO1.DEF");
  fs::create_symlink(outside / "KEEP.TXT", entry / "DORINFO1.DEF");
  WriteBytes(entry / "EXTRA.TXT", "a stranger\r\n");
  EXPECT_EQ((std::vector<std::string>{"DORINFO1.DEF (a symbolic link)", "EXTRA.TXT"}),
            EntryStrangers(claim));
  EXPECT_FALSE(RemoveWaitingEntry(claim));
  EXPECT_EQ((std::vector<std::string>{"DORINFO1.DEF", "EXTRA.TXT", "POSTING.LCK"}),
            TempDirListing(entry));
  EXPECT_EQ((std::vector<std::string>{"CORVANTO.ASW", "KEEP.TXT"}), TempDirListing(outside));
  EXPECT_EQ("kept\r\n", ReadBytes(outside / "KEEP.TXT"));
}

// A process that waits for an entry's lock while its holder removes it
// never finds half of the entry: the claim fails (the entry went with its
// lock file), or (where a file deleted while open keeps its name until it
// is closed) it finds the entry ended, with nothing to post, and removes
// what is left.
TEST(WaitingArticles, AnEntryIsRemovedWhileItsClaimIsHeld) {
  TempDir board;
  const std::string room = RoomIn(board);
  WaitingClaim held;
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), held));
  WaitingClaim waiter;
  bool claimed = false;
  std::thread waiting([&] { claimed = ClaimWaitingEntry(room, held.name, waiter, 10); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  fs::remove(board.path() / "NEWS.WAIT" / held.name / "CORVANTO.ASW");  // the door used it up
  (void)RemoveWaitingEntry(held, EntryOutcome::Posted);
  waiting.join();
  if (claimed) {
    WaitingArticle read;
    const EntryContent content = ReadWaitingEntry(waiter, read);
    EXPECT_TRUE(content == EntryContent::Ended || content == EntryContent::Gone);
    (void)RemoveWaitingEntry(waiter);
  }
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(board.path() / "NEWS.WAIT"));

  // The holder lets go only once the entry, its lock file and its directory
  // are gone.
  WaitingClaim again;
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), again));
  const FaultyFileServices files;
  EXPECT_TRUE(RemoveWaitingEntry(again));
  const std::vector<std::string>& calls = files.callNames();
  const auto at = [&](const std::string& part) {
    for (std::size_t index = 0; index < calls.size(); ++index) {
      if (calls[index].find(part) != std::string::npos) return index;
    }
    return calls.size();
  };
  EXPECT_LT(at("POSTING.LCK"), at("Unlock"));
  EXPECT_LT(at("RemoveEmptyDirectory"), at("Unlock"));
  EXPECT_LT(at("Unlock"), calls.size());
}

// What a removal stopped part-way leaves reads as ended, or as posted
// where its record or its missing answer says so: never as an article whose
// saving never ended, nor as one that cannot be read. A held record keeps
// the article waiting, and says why; a set-aside one, or a state this
// version does not know, keeps it out of the order. Each entry goes whole.
TEST(WaitingArticles, AnEntryPartlyRemovedReadsAsEnded) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // of the whole entry, besides POSTING.LCK
    std::string outcome;             // STATE.INF, when there is one
    EntryContent content;
  };
  const Case cases[] = {
      {"whole", {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.INF"}, "", EntryContent::Waiting},
      {"answer used up", {"DORINFO1.DEF", "WAITING.INF"}, "", EntryContent::Posted},
      {"recorded posted", {"CORVANTO.ASW", "WAITING.INF"}, "state posted\n", EntryContent::Posted},
      {"recorded dropped", {"WAITING.INF"}, "state dropped\n", EntryContent::Ended},
      {"only the lock", {}, "", EntryContent::Ended},
      {"saving stopped", {"CORVANTO.ASW"}, "", EntryContent::Unfinished},
      {"held",
       {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.INF"},
       "state held\nreason the door ended with status 1\n",
       EntryContent::Waiting},
      {"set aside",
       {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.INF"},
       "state set-aside\nreason its door tail asks for the door's help screen\n",
       EntryContent::SetAside},
      {"a later version's state",
       {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.INF"},
       "state checked\n",
       EntryContent::SetAside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;
    const std::string room = RoomIn(board);
    WaitingClaim claim;
    ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, SampleArticle(), claim));
    const fs::path entry = board.path() / "NEWS.WAIT" / claim.name;
    for (const char* file : {"CORVANTO.ASW", "DORINFO1.DEF", "WAITING.INF"}) {
      if (std::find(c.files.begin(), c.files.end(), file) == c.files.end())
        fs::remove(entry / file);
    }
    if (!c.outcome.empty()) WriteBytes(entry / "STATE.INF", c.outcome);
    WaitingArticle read;
    EXPECT_EQ(c.content, ReadWaitingEntry(claim, read));
    if (c.outcome.starts_with("state held")) {
      EXPECT_EQ(EntryOutcome::Held, read.outcome);
      EXPECT_EQ("the door ended with status 1", read.outcomeWhy);
    }
    if (c.content == EntryContent::SetAside) {
      EXPECT_NE("", read.problem);
    }
    EXPECT_TRUE(RemoveWaitingEntry(claim));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(board.path() / "NEWS.WAIT"));
  }
}

}  // namespace
}  // namespace corvanto
