#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bulletin/BulletinNames.h"
#include "door/DoorRun.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"
#include "support/TextLines.h"
#include "web/WebFiles.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

using Calls = std::vector<std::string>;

// The first call at or after `from` that starts with `prefix`; calls.size()
// when there is none.
std::size_t Find(const Calls& calls, const std::string& prefix, std::size_t from = 0) {
  for (std::size_t index = from; index < calls.size(); ++index) {
    if (calls[index].starts_with(prefix)) return index;
  }
  return calls.size();
}

// A power cut keeps only what reached the disk: each new bulletin must be
// on it before its rename, and the renames before the article is let go.
// Killing the process cannot show this (the page cache survives a kill), so
// the order of the file calls is what is checked.
TEST(DoorRun, PutsEachBulletinOnTheDiskBeforeItsRenameAndTheRenamesBeforeTheArticleGoes) {
  for (const bool previous : {false, true}) {
    SCOPED_TRACE(previous ? "previous bulletins" : "first run");
    TempDir node;
    node.Write("CORVANTO.ASW", CrLfLines({"Subject", "Body"}));
    if (previous) {
      node.Write("NEWS.ANS", CrLfLines({"header", "", "old", "", "prompt"}));
      node.Write("NEWS.ASC", CrLfLines({"header", "", "old", "", "prompt"}));
    }
    FaultyFileServices recording;
    ASSERT_EQ(0, RunDoor("5"));
    const Calls& calls = recording.callNames();

    std::size_t lastRename = 0;
    for (const char* bulletin : {"NEWS.ANS", "NEWS.ASC"}) {
      SCOPED_TRACE(bulletin);
      // The new bulletin's own file: written, put on the disk, then renamed.
      const std::size_t flush = Find(calls, std::string("FlushToDisk .\\") + bulletin + ".");
      ASSERT_LT(flush, calls.size());
      const std::string temporary = calls[flush].substr(std::string("FlushToDisk ").size());
      const std::size_t rename = Find(calls, "Rename " + temporary + " ");
      ASSERT_LT(rename, calls.size());
      EXPECT_LT(flush, rename);
      std::size_t lastWrite = 0;
      for (std::size_t index = 0; index < calls.size(); ++index) {
        if (calls[index] == "Write " + temporary) lastWrite = index;
      }
      EXPECT_LT(lastWrite, flush);
      lastRename = std::max(lastRename, rename);
    }
    const std::size_t directory = Find(calls, "FlushDirectory ", lastRename);
    const std::size_t answerGone = Find(calls, "Remove CORVANTO.ASW");
    ASSERT_LT(answerGone, calls.size());
    EXPECT_LT(lastRename, directory);
    EXPECT_LT(directory, answerGone);
    EXPECT_FALSE(node.Has("CORVANTO.ASW"));

    // The commit's marker: made once the new bulletins are on the disk and
    // before the first rename, so that the directory flush after the renames
    // takes it along; removed only after the answer file, before the lock goes.
    std::size_t marked = calls.size();
    for (std::size_t index = 0; index < calls.size(); ++index) {
      if (calls[index].starts_with("Open ") && calls[index].ends_with(".CMT")) marked = index;
    }
    ASSERT_LT(marked, calls.size());
    const std::string marker = calls[marked].substr(std::string("Open ").size());
    const std::size_t firstRename = Find(calls, "Rename ");
    EXPECT_LT(Find(calls, "FlushToDisk .\\NEWS.ASC."), marked);
    EXPECT_LT(Find(calls, "FlushToDisk .\\NEWS.ANS."), marked);
    EXPECT_LT(marked, firstRename);
    const std::size_t unmarked = Find(calls, "Remove " + marker);
    ASSERT_LT(unmarked, calls.size());
    EXPECT_LT(answerGone, unmarked);
    const std::size_t unlocked = Find(calls, "Unlock");
    ASSERT_LT(unlocked, calls.size());
    EXPECT_LT(unmarked, unlocked);
    EXPECT_EQ(1u, recording.CountOf("FlushDirectory"));
    EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}),
              TempDirListing(node.path()));
  }
}

// The web files are replaced the same way: each new file on the disk
// before it is renamed over the one a web server shows, so a power cut
// leaves the old page or the new one, never an empty one.
TEST(WebFiles, PutsEachFileOnTheDiskBeforeItsRename) {
  TempDir node;
  std::filesystem::create_directory(node.path() / "www");
  node.Write("CORVANTO.ASW", CrLfLines({"Subject", "Body"}));
  ASSERT_EQ(0, RunDoor("5"));
  node.Write("NEWS.WEB", "directory " + (node.path() / "www").string() +
                             "/\r\ntitle News\r\nkey 0123456789abcdef0123456789abcdef\r\n");
  FaultyFileServices recording;
  ASSERT_EQ("", RefreshWebFiles(recording, NamesOf(".\\", "NEWS")));
  const Calls& calls = recording.callNames();
  for (const std::string_view file : {kPageFileName, kFeedFileName}) {
    SCOPED_TRACE(file);
    std::size_t rename = calls.size();
    for (std::size_t index = 0; index < calls.size(); ++index) {
      if (calls[index].starts_with("Rename ") && calls[index].ends_with(file)) rename = index;
    }
    ASSERT_LT(rename, calls.size());
    const std::string temporary = calls[rename].substr(7, calls[rename].find(' ', 7) - 7);
    std::size_t lastWrite = calls.size();
    std::size_t flush = calls.size();
    for (std::size_t index = 0; index < rename; ++index) {
      if (calls[index] == "Write " + temporary) lastWrite = index;
      if (calls[index] == "FlushToDisk " + temporary) flush = index;
    }
    ASSERT_LT(lastWrite, calls.size());
    EXPECT_LT(lastWrite, flush);
    EXPECT_LT(flush, rename);
  }
  EXPECT_TRUE(node.Has("www/index.html"));
  EXPECT_TRUE(node.Has("www/feed.atom"));
}

}  // namespace
}  // namespace corvanto
