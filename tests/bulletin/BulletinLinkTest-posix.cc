#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/BulletinCommit.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

using Names = std::vector<std::string>;

// A bulletin that is a symbolic link is replaced where the link points, so
// that is where a killed run leaves its files; they are cleared there too.
TEST(BulletinCommit, ClearsLeftoversBesideTheFileALinkPointsTo) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "STORE");
  dir.Write("STORE/board.ans", "old\r\n");
  std::filesystem::create_symlink("STORE/board.ans", dir.path() / "NEWS.ANS");
  const Names kept = {"board.ans", "board.asc.0123456789ABCDEF.TMP",
                      "other.ans.0123456789ABCDEF.TMP"};
  for (const std::string& name : kept) dir.Write("STORE/" + name, "x");
  dir.Write("STORE/board.ans.0123456789ABCDEF.TMP", "left by a killed run");
  dir.Write("STORE/BOARD.ANS.FEDCBA9876543210.OLD", "left by a killed run");

  BulletinCommit commit(NamesOf(".\\", "NEWS"));
  EXPECT_EQ(kept, TempDirListing(dir.path() / "STORE"));
  WriteLine(commit.Replace(Bulletin::Ansi), "new");
  commit.Finish(Bulletin::Ansi);
  commit.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "NEWS.ANS"));
  EXPECT_EQ("new\r\n", dir.Read("STORE/board.ans"));
  EXPECT_EQ(kept, TempDirListing(dir.path() / "STORE"));
}

}  // namespace
}  // namespace corvanto
