/*
 * Checks which directories a search for leftovers reports, and that a newly made private directory
 * carries this process's id in its name. The test points the temporary directory at a scratch one
 * and fills it with two leftovers and with entries that each miss being one in a single respect.
 * It then adds two directories of the live process, which the search must pass over too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/WorkDirectory.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Points the system's directory for temporary files ($TMPDIR; TMP, which
// GetTempPath reads first) at `directory` while it lives.
class TemporaryDirectoryAt {
 public:
  explicit TemporaryDirectoryAt(const fs::path& directory) {
    for (const char* name : {"TMPDIR", "TMP"}) {
      const char* old = std::getenv(name);
      saved_.push_back(old == nullptr ? "" : old);
      SetEnvironmentValue(name, directory.string());
    }
  }
  ~TemporaryDirectoryAt() {
    SetEnvironmentValue("TMPDIR", saved_[0]);
    SetEnvironmentValue("TMP", saved_[1]);
  }

 private:
  // Old values in the order of the constructor's loop, TMPDIR at 0 and TMP at 1; the destructor
  // restores by position, so the two must change together.
  std::vector<std::string> saved_;
};

// Only a directory of this stem whose process id no process has is left
// over: no process has the id 999999999 (past every system's limit).
TEST(AbandonedPrivateDirectories, AreThoseOfProcessesThatAreGone) {
  TempDir temporary;
  // Declared after the scratch directory, so the variables are restored before that directory
  // object is destroyed.
  const TemporaryDirectoryAt here(temporary.path());
  const std::string own = std::to_string(ProcessId());
  struct Case {
    const char* name;
    bool directory;
    bool abandoned;
  };
  const Case cases[] = {
      {"corvanto-edit.999999999.gone", true, true},
      {"corvanto-edit.999999998.gone", true, true},
      {"corvanto-edit.999999999.file", false, false},
      {"corvanto-post.999999999.other-stem", true, false},
      {"corvanto-edit.9x.no-number", true, false},
      {"corvanto-edit..no-id", true, false},
  };
  for (const Case& c : cases) {
    const fs::path path = temporary.path() / c.name;
    if (c.directory) {
      fs::create_directory(path);
      // Every directory gets the same owner-only mode, so a difference in mode cannot explain why
      // one is passed over.
      fs::permissions(path, fs::perms::owner_all);
    } else {
      WriteBytes(path, "text");
    }
  }
  // Stem and form match a leftover; the id of a live process is what keeps it out.
  const fs::path running = temporary.path() / ("corvanto-edit." + own + ".running");
  fs::create_directory(running);
  fs::permissions(running, fs::perms::owner_all);
  const std::string made = MakePrivateDirectory("corvanto-edit");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(0u, fs::path(made).filename().string().find("corvanto-edit." + own + "."));

  std::vector<std::string> found = AbandonedPrivateDirectories("corvanto-edit");
  for (std::string& name : found) name = fs::path(name).filename().string();
  // Directory listings come in no fixed order; sorted, 999999998 precedes 999999999.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(
      (std::vector<std::string>{"corvanto-edit.999999998.gone", "corvanto-edit.999999999.gone"}),
      found);
}

}  // namespace
}  // namespace corvanto
