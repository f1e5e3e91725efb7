// Root then the board's user: a run as root in a directory that another user
// owns leaves that user every file it needs to post. Run as root only.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/AdminE2e.h"
#include "e2e/E2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

using Environment = std::vector<std::pair<std::string, std::string>>;

struct User {
  uid_t uid;
  gid_t gid;
};

// Runs `program` in `directory` as `user` (root's own run when it is
// nullptr), standard input and output on the null device; its exit status.
int RunAs(const User* user, const fs::path& program, const fs::path& directory,
          const std::vector<std::string>& arguments, const Environment& environment = {}) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    if (user != nullptr &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)) {
      ::_exit(126);
    }
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::umask(022);  // as hosts run their doors: without it the lock would be 0644
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The board: a directory owned by the unprivileged user, and the programs
// copied where that user may run them.
class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: the root-then-user runs are skipped";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody: the root-then-user runs are skipped";
    user_ = User{nobody->pw_uid, nobody->pw_gid};
    fs::permissions(programs_.path(), fs::perms(0755));
    for (const char* program : {CORVANTO_BINARY, CORVANTO_ADMIN_BINARY}) {
      fs::copy_file(program, programs_.path() / fs::path(program).filename());
    }
    ASSERT_EQ(0, ::chown(node_.path().c_str(), user_.uid, user_.gid));
    node_.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    ASSERT_EQ(0, ::chown((node_.path() / "DORINFO1.DEF").c_str(), user_.uid, user_.gid));
  }

  fs::path Door() const { return programs_.path() / "corvanto"; }
  fs::path Admin() const { return programs_.path() / "corvanto-admin"; }

  // Leaves an article in the node directory, as the user's host would.
  void Answer(const std::string& subject) const {
    node_.Write("CORVANTO.ASW", subject + "\r\nBody\r\n");
    ASSERT_EQ(0, ::chown((node_.path() / "CORVANTO.ASW").c_str(), user_.uid, user_.gid));
  }

  uid_t OwnerOf(const std::string& name) const {
    struct stat status {};
    return ::lstat((node_.path() / name).c_str(), &status) == 0 ? status.st_uid : 0;
  }

  User user_{};
  TempDir programs_;
  TempDir node_;
};

TEST_F(Board, TheBoardsUserPostsAfterAnyRunAsRoot) {
  struct Case {
    const char* what;
    std::vector<std::string> adminArguments;  // run as root before root's post; none: no run
    bool logFile;                             // CORVANTO_LOG in the node directory
  };
  const Case cases[] = {
      {"the door as root", {}, false},
      {"backups on as root", {"backups", "on"}, false},
      {"a log file made by root", {}, true},
      {"remove as root", {"remove", "1"}, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    for (const auto& entry : fs::directory_iterator(node_.path())) {
      if (entry.path().filename() != "DORINFO1.DEF") fs::remove(entry.path());
    }
    const Environment environment =
        c.logFile ? Environment{{"CORVANTO_LOG", (node_.path() / "NEWS.LOG").string()}}
                  : Environment{};
    Answer("First by root " + std::to_string(round));
    ASSERT_EQ(0, RunAs(nullptr, Door(), node_.path(), {"5"}, environment));
    if (!c.adminArguments.empty()) {
      ASSERT_EQ(0, RunAs(nullptr, Admin(), node_.path(), c.adminArguments, environment));
      Answer("Again by root");
      ASSERT_EQ(0, RunAs(nullptr, Door(), node_.path(), {"5"}, environment));
    }
    // Whatever root made there is the board user's now.
    for (const auto& entry : fs::directory_iterator(node_.path())) {
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(user_.uid, OwnerOf(entry.path().filename().string()));
    }

    Answer("Then by the user");
    EXPECT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}, environment));
    EXPECT_FALSE(node_.Has("CORVANTO.ASW"));
    EXPECT_NE(std::string::npos, node_.Read("NEWS.ASC").find("Then by the user"));
    if (c.logFile) {
      const std::string log = node_.Read("NEWS.LOG");
      EXPECT_NE(std::string::npos, log.find("posted \"Then by the user\"")) << log;
    }
  }
}

TEST_F(Board, TheLockOpensToTheGroupOfAGroupWritableDirectory) {
  fs::permissions(node_.path(), fs::perms(0775));
  Answer("By root");
  ASSERT_EQ(0, RunAs(nullptr, Door(), node_.path(), {"5"}));
  struct stat lock {};
  ASSERT_EQ(0, ::stat((node_.path() / "NEWS.LCK").c_str(), &lock));
  EXPECT_EQ(user_.uid, lock.st_uid);
  EXPECT_EQ(user_.gid, lock.st_gid);
  EXPECT_EQ(static_cast<mode_t>(0664), lock.st_mode & 0777);
}

// A lock left by an older run as root, which only root may write: check
// names it, and it is indeed what stops the user's post.
TEST_F(Board, CheckTellsOfALockTheBoardsUserCannotWrite) {
  Answer("By root");
  ASSERT_EQ(0, RunAs(nullptr, Door(), node_.path(), {"5"}));
  ASSERT_EQ(0, ::chown((node_.path() / "NEWS.LCK").c_str(), 0, 0));
  fs::permissions(node_.path() / "NEWS.LCK", fs::perms(0644));

  const AdminResult check = RunAdminIn(node_.path(), {"check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_EQ(
      "./NEWS.LCK: the board's user nobody may not read and write it: root's, mode 0644, "
      "so posts fail\n",
      check.standardOutput);
  Answer("By the user");
  EXPECT_EQ(1, RunAs(&user_, Door(), node_.path(), {"5"}));
  EXPECT_TRUE(node_.Has("CORVANTO.ASW"));
}

}  // namespace
}  // namespace corvanto
