/*
 * Checks the marker files that tell the next commit whether a killed one had already posted its
 * answer. A pending marker's name (.CMT) carries the answer's key and an identity for either
 * bulletin, made of length and time; a posted one (.PST) carries the key alone. The first tests
 * write and read such names. The later ones lay out a temporary directory as an earlier commit
 * would leave it, run a BulletinCommit over it, and compare its verdict and the directory's
 * listing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bulletin/BulletinBackups.h"
#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "bulletin/CommitMarkers.h"
#include "platform/Files.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

const BulletinNames kNews = NamesOf(".\\", "NEWS");
constexpr std::uint64_t kKey = 0x0123456789ABCDEFu;
const BulletinIdentity kUnchanged{};

TEST(CommitMarkers, NamesHoldTheKeyAndTheIdentities) {
  struct Case {
    const char* what;
    std::array<BulletinIdentity, 2> identities;
    std::string name;
  };
  // The key takes 16 hexadecimal digits with leading zeros, length and time are hexadecimal
  // without them, and N stands for a bulletin not replaced: length 12 and time 10h give C-10. A
  // time of -1 is written as its 64-bit two's complement, sixteen F's, and must read back as -1.
  const Case cases[] = {
      {"both replaced",
       {BulletinIdentity{true, 0x7D3, 0x18F4AC114F46127F}, BulletinIdentity{true, 0, 1}},
       "NEWS.0123456789ABCDEF.7D3-18F4AC114F46127F.0-1.CMT"},
      {"the ASCII one left alone",
       {BulletinIdentity{true, 12, 0x10}, kUnchanged},
       "NEWS.0123456789ABCDEF.C-10.N.CMT"},
      {"a time before the epoch",
       {kUnchanged, BulletinIdentity{true, 1, -1}},
       "NEWS.0123456789ABCDEF.N.1-FFFFFFFFFFFFFFFF.CMT"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.name, PendingMarkerName("NEWS", kKey, row.identities));
    CommitMarker marker;
    ASSERT_TRUE(ReadCommitMarker(row.name, "NEWS", marker));
    EXPECT_FALSE(marker.posted);
    EXPECT_EQ(kKey, marker.key);
    for (std::size_t index = 0; index < 2; ++index) {
      EXPECT_EQ(row.identities[index].replaced, marker.identities[index].replaced);
      EXPECT_EQ(row.identities[index].length, marker.identities[index].length);
      EXPECT_EQ(row.identities[index].modified, marker.identities[index].modified);
    }
  }
  EXPECT_EQ("C:\\BBS\\NEWS.0123456789ABCDEF.PST", PostedMarkerName("C:\\BBS\\NEWS", kKey));
  CommitMarker posted;
  // Case doesn't matter when a name is read: this lower-case one has to be taken for a marker of
  // NEWS.
  ASSERT_TRUE(ReadCommitMarker("news.0123456789abcdef.pst", "NEWS", posted));
  EXPECT_TRUE(posted.posted);
  EXPECT_EQ(kKey, posted.key);
}

// Markers, leftovers and backups share the bulletins' directory: none is
// taken for another, and no other board's file for a marker.
TEST(CommitMarkers, NoOtherFileIsTakenForAMarkerNorAMarkerForALeftover) {
  struct Case {
    const char* name;
    bool marker;
  };
  // The refused names include another board's prefix, keys of 15 and 17 digits instead of 16, one
  // identity and three instead of two, an identity without its hyphen, and G as a hexadecimal
  // digit.
  const Case cases[] = {
      {"NEWS.0123456789ABCDEF.PST", true},
      {"NEWS.0123456789ABCDEF.1-2.N.CMT", true},
      {"NEWS.ANS.0123456789ABCDEF.TMP", false},
      {"NEWS.ASC.0123456789ABCDEF.OLD", false},
      {"NEWS.BAK.20260101-120000.ANS", false},
      {"NEWS.BAK", false},
      {"NEWS.LCK", false},
      {"NEWS.ANS", false},
      {"DAILY.0123456789ABCDEF.PST", false},
      {"NEWSX.0123456789ABCDEF.PST", false},
      {"NEWS.0123456789ABCDE.PST", false},
      {"NEWS.0123456789ABCDEFA.PST", false},
      {"NEWS.0123456789ABCDEF.TMP", false},
      {"NEWS.0123456789ABCDEF.1-2.CMT", false},
      {"NEWS.0123456789ABCDEF.1-2.3.CMT", false},
      {"NEWS.0123456789ABCDEF.1-2.N.N.CMT", false},
      {"NEWS.0123456789ABCDEF.1-G.N.CMT", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    CommitMarker marker;
    EXPECT_EQ(row.marker, ReadCommitMarker(row.name, "NEWS", marker));
    if (!row.marker) continue;
    for (const char* bulletin : {"NEWS.ANS", "NEWS.ASC", "NEWS.BAK"}) {
      EXPECT_FALSE(IsLeftoverOf(row.name, bulletin));
    }
  }
}

// The identity that a marker would give the file `name` as it stands now.
BulletinIdentity StandingAs(const std::string& name) {
  FileStatus status;
  EXPECT_EQ(FileFault::None, SystemFileServices().Status(name, status));
  return IdentityOf(status);
}

std::string MarkerOf(const std::array<BulletinIdentity, 2>& identities) {
  return PendingMarkerName("NEWS", kKey, identities);
}

// The next commit settles what a killed commit marked: a marker whose
// bulletins stand as it names them is posted, any other goes.
TEST(CommitMarkers, TheNextCommitSettlesAKilledCommitsMarker) {
  struct Case {
    const char* what;
    bool posted;
  };
  const Case cases[] = {{"killed after both renames", true},
                        {"killed after the only rename", true},
                        {"killed before the first rename", false},
                        {"killed between the two renames", false},
                        {"the bulletins changed by hand since", false}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    // A std::string, because == between two char pointers would compare addresses and not texts.
    const std::string what = row.what;
    dir.Write("NEWS.ANS", "new ansi bulletin\r\n");
    dir.Write("NEWS.ASC", "new ascii bulletin\r\n");
    std::string marker = MarkerOf({StandingAs("NEWS.ANS"), StandingAs("NEWS.ASC")});
    if (what == "killed after the only rename") {
      marker = MarkerOf({StandingAs("NEWS.ANS"), kUnchanged});
    } else if (what == "killed before the first rename") {
      // The marker describes the temporaries, since the new bulletins aren't in place yet. The new
      // ANSI text is 27 bytes long against 19 for the bulletin standing there, so the identities
      // differ even if both files have the same time.
      dir.Write("NEWS.ANS.0123456789ABCDEF.TMP", "new ansi bulletin, longer\r\n");
      dir.Write("NEWS.ASC.0123456789ABCDEF.TMP", "new ascii bulletin, longer\r\n");
      marker = MarkerOf({StandingAs("NEWS.ANS.0123456789ABCDEF.TMP"),
                         StandingAs("NEWS.ASC.0123456789ABCDEF.TMP")});
    } else if (what == "killed between the two renames") {
      // The ANSI bulletin new, the old one kept aside, the new ASCII one
      // not yet renamed: the pair goes back to the old one.
      dir.Write("NEWS.ANS.0123456789ABCDEF.OLD", "old\r\n");
      dir.Write("NEWS.ASC.0123456789ABCDEF.TMP", "new ascii bulletin, longer\r\n");
      // The ANSI identity matches here and the ASCII one doesn't. Both have to hold for the marker
      // to count as posted, so this one goes.
      marker = MarkerOf({StandingAs("NEWS.ANS"), StandingAs("NEWS.ASC.0123456789ABCDEF.TMP")});
    } else if (what == "the bulletins changed by hand since") {
      // Written after the marker's name was formed, so the marker still gives the earlier length
      // of 20 bytes.
      dir.Write("NEWS.ASC", "edited\r\n");
    }
    // The file can be empty because what a marker says is in its name.
    dir.Write(marker, "");
    dir.Write("NEWS.FEDCBA9876543210.PST", "");  // another answer's, still waiting
    {
      // Commit isn't called, so settling the marker and clearing the leftovers come from what this
      // block does. The object is gone before the listing is taken, while NEWS.LCK stays behind.
      BulletinCommit commit(kNews);
      commit.PostsAnswer(kKey, "CORVANTO.ASW", true);
      EXPECT_EQ(row.posted, commit.AnswerAlreadyPosted());
      commit.PostsAnswer(0xFEDCBA9876543210u, "CORVANTO.ASW", true);
      EXPECT_TRUE(commit.AnswerAlreadyPosted());
    }
    Names expected{"NEWS.ANS", "NEWS.ASC", "NEWS.FEDCBA9876543210.PST", "NEWS.LCK"};
    // Goes to the front because the listing is in name order, where 0 comes before A.
    if (row.posted) expected.insert(expected.begin(), "NEWS.0123456789ABCDEF.PST");
    EXPECT_EQ(expected, dir.Listing());
    if (what == "killed between the two renames") {
      EXPECT_EQ("old\r\n", dir.Read("NEWS.ANS"));
    }
  }
}

// A commit that finds its answer posted changes no bulletin: it uses the
// answer up (kept with keepFile) and its marker goes.
TEST(CommitMarkers, AnAnswerAlreadyPostedIsOnlyUsedUp) {
  for (const bool keepFile : {false, true}) {
    SCOPED_TRACE(keepFile ? "kept" : "deleted");
    TempDir dir;
    dir.Write("NEWS.ANS", "ansi\r\n");
    dir.Write("NEWS.ASC", "ascii\r\n");
    dir.Write("CORVANTO.ASW", "Subject\r\n");
    dir.Write(PostedMarkerName("NEWS", kKey), "");
    BulletinCommit commit(kNews);
    commit.PostsAnswer(kKey, "CORVANTO.ASW", keepFile);
    ASSERT_TRUE(commit.AnswerAlreadyPosted());
    commit.UseUpAnswer();
    EXPECT_EQ("ansi\r\n", dir.Read("NEWS.ANS"));
    EXPECT_EQ("ascii\r\n", dir.Read("NEWS.ASC"));
    Names expected{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"};
    if (keepFile) expected.insert(expected.begin(), "CORVANTO.ASW");
    // The commit still exists at this point, so the marker must have gone during UseUpAnswer and
    // not in the destructor.
    EXPECT_EQ(expected, dir.Listing());
  }
}

}  // namespace
}  // namespace corvanto
