// corvanto-admin --dry-run: every command that writes tells what it would
// change and leaves the board's directory exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"
#include "input/WaitingArticles.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Every entry under `root` with its bytes (directories as "<dir>").
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The map is sorted by relative path, so two snapshots compare equal whatever order the
  // directory is walked in. Recording directories too makes a newly created empty one show up.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    entries[name] = entry.is_directory() ? "<dir>" : ReadBytes(entry.path());
  }
  return entries;
}

TEST(AdminDryRun, TellsWhatEachChangeWouldDoAndChangesNothing) {
  TempDir logs;
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostArticle(node, "Oldest", {"o"}, {"99"});
  // Backups are turned on before the later posts, so that these leave a saved version for the
  // restore case.
  ASSERT_EQ(0, RunAdminIn(node.path(), {"backups", "on"}).exitStatus);
  PostArticle(node, "Middle", {"m"}, {"99"});
  PostArticle(node, "Newest", {"n"}, {"99"});
  node.Write("NEW.TXT", "Edited\nIts new body\n");
  WaitingArticle waiting;
  waiting.answer = "Waiting\r\nIts body\r\n";
  waiting.poster = "Ann Lee";
  waiting.savedAt = LocalTimeNow();
  // The date in the tail is derived from savedAt, so the two agree on whatever day the test runs.
  waiting.doorTail =
      "5 /TXTFILES(..\\..\\) /DATED(" + DateTextOf(waiting.savedAt.date).bytes() + ")";
  WaitingClaim claim;
  const std::string room = WaitingRoomOf((node.path() / "NEWS.WAIT").string());
  ASSERT_EQ(FileFault::None, SaveWaitingArticle(room, waiting, claim));
  // The claim is released before any command runs, so that this process no longer holds the entry;
  // the commands need only its name.
  ReleaseWaitingEntry(claim);
  const std::string entry = claim.name;
  std::string version;
  for (const std::string& name : node.Listing()) {
    if (name.starts_with("NEWS.BAK.") && name.ends_with(".ANS")) {
      // The name without "NEWS.BAK." (9 characters) and ".ANS" (4) is the version, hence size
      // minus 13: a name of 20 characters gives 7. If several match, the last one listed is used.
      version = name.substr(9, name.size() - 13);
    }
  }
  // With no version found, the restore case would have nothing to name, so the test stops here.
  ASSERT_FALSE(version.empty());
  // Without a lock file a dry run makes none; nor does it start the log.
  fs::remove(node.path() / "NEWS.LCK");
  // The log lies outside the board's directory, so the snapshot cannot see it and the loop checks
  // for it separately. It is set only now, after the setup commands, which would otherwise be able
  // to create it.
  SetEnvironmentValue("CORVANTO_LOG", (logs.path() / "news.log").string());
  // Taken after the lock file is removed and the setup is complete; an earlier snapshot would
  // differ from the later ones for reasons of the setup.
  const auto before = Snapshot(node.path());

  struct Case {
    std::vector<std::string> arguments;
    std::string told;  // the start of what it tells
  };
  // The cases share one board and rely on each leaving it untouched, which is why article 2 can be
  // removed three times. The option is accepted before or after the command and as -n. Commands
  // with nothing to do, such as clear-markers here, still succeed.
  const Case cases[] = {
      {{"--dry-run", "remove", "1", "3"}, "would remove article 1 ("},
      {{"-n", "remove", "2"}, "would remove article 2 ("},
      {{"remove", "--dry-run", "2"}, "would remove article 2 ("},
      {{"--dry-run", "restore", version}, "would restore " + version + ": "},
      {{"--dry-run", "backups", "on", "--keep=3"}, "would turn backups on for "},
      {{"--dry-run", "backups", "off"}, "would turn backups off for "},
      {{"--dry-run", "clear-markers"}, "no markers of posted articles"},
      {{"--dry-run", "edit", "2", "--from", "NEW.TXT"}, "would edit article 2 ("},
      {{"--dry-run", "waiting", "drop", entry}, "would drop " + entry + "  "},
      {{"--dry-run", "waiting", "post"}, "would post " + entry + "  "},
      {{"--dry-run", "html", "-o", "page.html"}, "would write the page to page.html"},
      {{"--dry-run", "feed", "-o", "news.atom"}, "would write the feed to news.atom"},
      {{"--dry-run", "web", "on", "."}, "would keep the web files of "},
      {{"--dry-run", "web", "off"}, "web files are off for "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const AdminResult run = RunAdminIn(node.path(), c.arguments);
    EXPECT_EQ(0, run.exitStatus) << run.standardError;
    EXPECT_TRUE(run.standardOutput.starts_with(c.told)) << run.standardOutput;
    EXPECT_EQ("", run.standardError);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of every file.
    EXPECT_TRUE(before == Snapshot(node.path()));
    EXPECT_FALSE(fs::exists(logs.path() / "news.log"));
  }
  // The environment belongs to the whole process, so the setting must not stay for tests that run
  // later.
  SetEnvironmentValue("CORVANTO_LOG", "");
  // The same commands without --dry-run do change the board.
  EXPECT_EQ(0, RunAdminIn(node.path(), {"remove", "2"}).exitStatus);
  // A real removal has to show in the snapshot, or the equal snapshots above would prove nothing.
  EXPECT_FALSE(before == Snapshot(node.path()));
}

}  // namespace
}  // namespace corvanto
