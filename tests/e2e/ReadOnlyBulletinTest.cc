/*
 * Runs the door twice over bulletins that are marked read-only and checks after each run that both
 * hold the new article, still hold the old one and are still read-only. The second run meets the
 * files the first one left, so a mode lost or a stray file left by the first would show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

bool IsReadOnly(const fs::path& file) {
  return (fs::status(file).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// A sysop's read-only bulletins (or copies from an old archive) are
// replaced, stay read-only, and leave nothing behind that stops a later run.
TEST(ReadOnlyBulletins, AreReplacedAndStayReadOnly) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  node.Write("NEWS.ANS",
             "\x0C"
             "old header\r\n\r\n old article\r\n\r\nprompt\r\n");
  node.Write("NEWS.ASC",
             "\x0C"
             "old header\r\n\r\n old ascii\r\n\r\nprompt\r\n");
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) fs::permissions(node.path() / name, kReadOnly);

  for (const char* subject : {"First news", "Second news"}) {
    SCOPED_TRACE(subject);
    node.Write("CORVANTO.ASW", std::string(subject) + "\r\nBody\r\n");
    const ProgramResult run = RunDoorIn(node, {});
    EXPECT_EQ(0, run.exitStatus) << run.standardOutput;
    // The exact listing also proves that the article file is gone and no temporary file remains.
    EXPECT_EQ((Names{"DORINFO1.DEF", "NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}), node.Listing());
    for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
      SCOPED_TRACE(name);
      EXPECT_NE(std::string::npos, node.Read(name).find(subject));
      // The blank before "old" matters: the header's "old" follows a form feed, so only the old
      // article can match.
      EXPECT_NE(std::string::npos, node.Read(name).find(" old "));
      EXPECT_TRUE(IsReadOnly(node.path() / name));
    }
  }
  // Windows can refuse to delete a read-only file, so write permission returns before the
  // directory goes.
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    fs::permissions(node.path() / name, fs::perms::owner_write, fs::perm_options::add);
  }
}

}  // namespace
}  // namespace corvanto
