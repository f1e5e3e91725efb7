/*
 * Checks how many backups a setting file asks for, which files count as backups and in what order,
 * and which ones pruning deletes. Each test fills a TempDir of its own and reaches it through
 * names relative to the current directory.
 */
#include <gtest/gtest.h>

#include "bulletin/BulletinBackups.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

TEST(BulletinBackups, ReadsTheCountFromTheSetting) {
  struct Case {
    const char* setting;  // nullptr: no setting file
    int keep;
  };
  // Without a setting file the count is 0, so nothing is kept. A file that is there but gives no
  // usable count, even an empty one or "keep 0", means 10.
  const Case cases[] = {
      {nullptr, 0},          {"keep 3\r\n", 3}, {"keep 250\r\n", 250}, {"keep 0\r\n", 10},
      {"keep lots\r\n", 10}, {"", 10},          {"on\r\n", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "no setting");
    TempDir dir;
    if (c.setting) dir.Write("NEWS.BAK", c.setting);
    EXPECT_EQ(c.keep, BackupKeepCount(NamesOf(".\\", "NEWS")));
  }
}

TEST(BulletinBackups, ListsTheKeptPairsInTheOrderTheyWereKept) {
  TempDir dir;
  for (const char* name : {"NEWS.BAK.20261224-101502.10.ANS", "NEWS.BAK.20261224-101502.ANS",
                           "NEWS.BAK.20261224-101502.ASC", "NEWS.BAK.20261224-101502.9.ASC",
                           "news.bak.20251231-235959.ans", "NEWS.BAK.20261224-101502.9.ANS",
                           // not kept pairs: another prefix, a leftover, a bad version
                           "NEWSX.BAK.20261224-101502.ANS", "NEWS.ANS.0123456789ABCDEF.TMP",
                           "NEWS.BAK.2026-1224.ANS", "NEWS.BAK.20261224-101502.TXT", "NEWS.BAK"}) {
    dir.Write(name, "x");
  }
  std::vector<std::string> versions;
  for (const BackupVersion& kept : ListBackups(NamesOf(".\\", "NEWS"))) {
    versions.push_back(kept.version + (kept.ansi.empty() ? "" : " ANS") +
                       (kept.ascii.empty() ? "" : " ASC"));
  }
  // The suffix is ordered as a number: 9 comes before 10, where plain text order would put ".10"
  // first. The version without a suffix leads its second, and a lower-case name counts too.
  EXPECT_EQ((std::vector<std::string>{"20251231-235959 ANS", "20261224-101502 ANS ASC",
                                      "20261224-101502.9 ANS ASC", "20261224-101502.10 ANS"}),
            versions);
}

TEST(BulletinBackups, DeletesTheOldestPairsPastTheCount) {
  TempDir dir;
  for (const char* name : {"NEWS.BAK.20261224-101500.ANS", "NEWS.BAK.20261224-101500.ASC",
                           "NEWS.BAK.20261224-101501.ANS", "NEWS.BAK.20261224-101502.ANS",
                           "NEWS.BAK.20261224-101502.ASC", "NEWS.ANS"}) {
    dir.Write(name, "x");
  }
  // The count is of versions, not files: of the three here the oldest goes with both its files,
  // and the lone ANSI file of 101501 fills a whole place.
  PruneBackups(NamesOf(".\\", "NEWS"), 2);
  EXPECT_EQ(
      (std::vector<std::string>{"NEWS.ANS", "NEWS.BAK.20261224-101501.ANS",
                                "NEWS.BAK.20261224-101502.ANS", "NEWS.BAK.20261224-101502.ASC"}),
      dir.Listing());
}

}  // namespace
}  // namespace corvanto
