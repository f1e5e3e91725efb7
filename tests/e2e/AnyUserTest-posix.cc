// Root then the board's user: a run as root in a directory that another user
// owns leaves that user every file it needs to post. Run as root only.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/AdminE2e.h"
#include "e2e/E2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const char kSetpriv[] = "/usr/bin/setpriv";

using Environment = std::vector<std::pair<std::string, std::string>>;

struct User {
  uid_t uid;
  gid_t gid;
};

// Runs `program` in `directory` as `user` (root's own run when it is
// nullptr), standard input and output on the null device (with `output`,
// standard output and error go there instead); its exit status.
int RunAs(const User* user, const fs::path& program, const fs::path& directory,
          const std::vector<std::string>& arguments, const Environment& environment = {},
          std::string* output = nullptr) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe[2] = {-1, -1};
  int errorPipe[2] = {-1, -1};
  if (output != nullptr && (::pipe2(pipe, O_CLOEXEC) != 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0)) {
    return -1;
  }
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(output != nullptr ? pipe[1] : null, STDOUT_FILENO);
    if (output != nullptr) ::dup2(errorPipe[1], STDERR_FILENO);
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
  if (output != nullptr) {
    // Standard output, then standard error: each is a few lines.
    for (const int* ends : {pipe, errorPipe}) {
      ::close(ends[1]);
      char block[4096];
      for (ssize_t got; (got = ::read(ends[0], block, sizeof block)) > 0;) {
        output->append(block, static_cast<std::size_t>(got));
      }
      ::close(ends[0]);
    }
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The board: a directory owned by the unprivileged user, and the programs
// copied where that user may run them, both under a directory every user
// reaches (the build tree and $TMPDIR may lie in root's private home).
class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: the root-then-user runs are skipped";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody: the root-then-user runs are skipped";
    if (place_.empty()) {
      GTEST_SKIP() << "no directory every user reaches: the root-then-user runs are skipped";
    }
    user_ = User{nobody->pw_uid, nobody->pw_gid};
    fs::permissions(programs_.path(), fs::perms(0755));
    for (const char* program : {CORVANTO_BINARY, CORVANTO_ADMIN_BINARY, CORVANTO_POST_BINARY}) {
      const fs::path copy = programs_.path() / fs::path(program).filename();
      fs::copy_file(program, copy);
      fs::permissions(copy, fs::perms(0755));
    }
    ASSERT_EQ(0, ::chown(node_.path().c_str(), user_.uid, user_.gid));
    node_.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    ASSERT_EQ(0, ::chown((node_.path() / "DORINFO1.DEF").c_str(), user_.uid, user_.gid));
  }

  fs::path Door() const { return programs_.path() / "corvanto"; }
  fs::path Admin() const { return programs_.path() / "corvanto-admin"; }
  fs::path PostProgram() const { return programs_.path() / "corvanto-post"; }

  // Leaves an article in the node directory, as the user's host would.
  void Answer(const std::string& subject) const {
    node_.Write("CORVANTO.ASW", subject + "\r\nBody\r\n");
    ASSERT_EQ(0, ::chown((node_.path() / "CORVANTO.ASW").c_str(), user_.uid, user_.gid));
  }

  // corvanto-post on a terminal as `user` (root's own run when nullptr,
  // through setpriv otherwise), on the board with `options` before the
  // door's "5"; the caller types an article with `subject`. Its exit
  // status, or -2 where the subject prompt never came.
  int PostAs(const User* user, const std::string& subject,
             const std::vector<std::string>& options = {},
             const Environment& environment = {}) const {
    // This terminal answers no probe of the character set: cp437, named,
    // is what the probe would settle on, without its wait.
    std::vector<std::string> arguments{"--charset", "cp437", "--textfiles", node_.path().string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("5");
    std::string program = PostProgram().string();
    if (user != nullptr) {
      arguments.insert(arguments.begin(),
                       {"--reuid=" + std::to_string(user->uid),
                        "--regid=" + std::to_string(user->gid), "--clear-groups", "--", program});
      program = kSetpriv;
    }
    Environment settings = environment;
    settings.emplace_back("TMPDIR", place_.string());
    ProgramOnTerminal caller(program, node_.path(), arguments, settings);
    if (!caller.WaitForText("Subject: ", 10)) return -2;
    if (!caller.Type(subject + "\rBody\r/S\r")) return -3;
    return caller.ExitWithin(30);
  }

  // Gives `path` (a link itself, not what it names) to the board's user.
  void ChownToUser(const fs::path& path) const {
    ASSERT_EQ(0, ::lchown(path.c_str(), user_.uid, user_.gid)) << path;
  }

  // The entries of the board (all within it, no link followed) that are not
  // the board user's, by their names under it.
  std::vector<std::string> NotTheUsers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(node_.path())) {
      struct stat status {};
      if (::lstat(entry.path().c_str(), &status) == 0 && status.st_uid != user_.uid) {
        names.push_back(fs::relative(entry.path(), node_.path()).string());
      }
    }
    return names;
  }

  // A door that tells its version and fails every post: corvanto-post
  // leaves the article waiting.
  fs::path FailingDoor() const {
    const fs::path door = programs_.path() / "failing-door";
    if (!fs::exists(door)) {
      WriteBytes(door, "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\nexit 1\n");
      fs::permissions(door, fs::perms(0755));
    }
    return door;
  }

  // The name of the one entry in the waiting room.
  std::string WaitingEntry() const {
    for (const auto& entry : fs::directory_iterator(node_.path() / "NEWS.WAIT")) {
      return entry.path().filename().string();
    }
    return "";
  }

  uid_t OwnerOf(const std::string& name) const {
    struct stat status {};
    return ::lstat((node_.path() / name).c_str(), &status) == 0 ? status.st_uid : 0;
  }

  // Where there is none, the test skips; the directories are made anyway.
  const fs::path place_ = PlaceEveryUserReaches();
  User user_{};
  TempDir programs_{place_.empty() ? fs::temp_directory_path() : place_};
  TempDir node_{place_.empty() ? fs::temp_directory_path() : place_};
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

// The board's user writes the web files after every post: web on, run as
// root, refuses a directory that user cannot write (root's own, as a bare
// machine makes it), naming it and the user, and check tells of one that
// the user can no longer write.
TEST_F(Board, WebOnAndCheckTellOfAWebDirectoryTheBoardsUserCannotWrite) {
  Answer("By root");
  ASSERT_EQ(0, RunAs(nullptr, Door(), node_.path(), {"5"}));
  const fs::path web = node_.path() / "www";
  fs::create_directory(web);  // root's, mode 0755
  const std::string refused =
      "corvanto-admin: the web directory " + web.string() + " cannot be written by user nobody\n";

  const AdminResult on = RunAdminIn(node_.path(), {"web", "on", "www"});
  EXPECT_EQ(1, on.exitStatus);
  EXPECT_EQ(refused, on.standardError);
  EXPECT_FALSE(node_.Has("NEWS.WEB"));
  ChownToUser(web);
  ASSERT_EQ(0, RunAdminIn(node_.path(), {"web", "on", "www"}).exitStatus);
  ASSERT_EQ(0, ::chown(web.c_str(), 0, 0));
  const AdminResult check = RunAdminIn(node_.path(), {"check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_NE(std::string::npos,
            check.standardOutput.find("the web directory " + web.string() +
                                      " cannot be written by user nobody: the web page "
                                      "cannot be kept current\n"))
      << check.standardOutput;
}

// Every program and every writing command of the tool, run once as root on
// the user's board: it works as the board's user, so everything in the board
// stays the user's, and the user's next door run and next caller post.
TEST_F(Board, EveryProgramAndWritingCommandAsRootLeavesTheBoardToItsUser) {
  if (!fs::exists(kSetpriv)) GTEST_SKIP() << "no " << kSetpriv << ": the callers' runs are skipped";
  const fs::path web = node_.path() / "web";
  const fs::path edited = programs_.path() / "edited.txt";
  WriteBytes(edited, "Edited by root\nA new body.\n");
  fs::permissions(edited, fs::perms(0644));
  struct Case {
    const char* what;
    std::function<void()> prepare;                      // as the board's user, after its first post
    std::function<std::vector<std::string>()> command;  // root's tool command; empty: see `root`
    std::function<int()> root;  // root's run of another program, where `command` is not given
  };
  auto asUser = [&](const std::vector<std::string>& arguments) {
    ASSERT_EQ(0, RunAs(&user_, Admin(), node_.path(), arguments));
  };
  auto leaveWaiting = [&] {
    ASSERT_EQ(1, PostAs(&user_, "Left waiting", {"--door", FailingDoor().string()}));
    ASSERT_FALSE(WaitingEntry().empty());
  };
  auto none = [] {};
  const Case cases[] = {
      {"the door", none, nullptr,
       [&] {
         Answer("Posted by root");
         return RunAs(nullptr, Door(), node_.path(), {"5"});
       }},
      {"corvanto-post", none, nullptr, [&] { return PostAs(nullptr, "Posted by root"); }},
      {"remove", none,
       [] {
         return std::vector<std::string>{"remove", "1"};
       },
       nullptr},
      {"edit", none,
       [&] {
         return std::vector<std::string>{"edit", "1", "--from", edited.string()};
       },
       nullptr},
      {"backups on", none,
       [] {
         return std::vector<std::string>{"backups", "on"};
       },
       nullptr},
      {"backups off",
       [&] {
         asUser({"backups", "on"});
       },
       [] {
         return std::vector<std::string>{"backups", "off"};
       },
       nullptr},
      {"restore",
       [&] {
         asUser({"backups", "on"});
         Answer("Second by the user");
         ASSERT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}));
       },
       [&] {
         std::string version;
         for (const auto& entry : fs::directory_iterator(node_.path())) {
           const std::string name = entry.path().filename().string();
           if (name.starts_with("NEWS.BAK.") && name.ends_with(".ANS")) {
             version = name.substr(9, name.size() - 13);
           }
         }
         return std::vector<std::string>{"restore", version};
       },
       nullptr},
      {"clear-markers", none, [] { return std::vector<std::string>{"clear-markers"}; }, nullptr},
      {"web on", none,
       [&] {
         return std::vector<std::string>{"web", "on", web.string()};
       },
       nullptr},
      {"web refresh",
       [&] {
         asUser({"web", "on", web.string()});
       },
       [] {
         return std::vector<std::string>{"web", "refresh"};
       },
       nullptr},
      {"web off",
       [&] {
         asUser({"web", "on", web.string()});
       },
       [] {
         return std::vector<std::string>{"web", "off"};
       },
       nullptr},
      {"html -o", none,
       [&] {
         return std::vector<std::string>{"html", "-o", (node_.path() / "page.html").string()};
       },
       nullptr},
      {"feed -o", none,
       [&] {
         return std::vector<std::string>{"feed", "-o", (node_.path() / "feed.xml").string()};
       },
       nullptr},
      {"waiting post", leaveWaiting,
       [] {
         return std::vector<std::string>{"waiting", "post"};
       },
       nullptr},
      {"waiting drop", leaveWaiting,
       [&] {
         return std::vector<std::string>{"waiting", "drop", WaitingEntry()};
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(node_.path())) {
      if (entry.path().filename() != "DORINFO1.DEF") fs::remove_all(entry.path());
    }
    fs::create_directory(web);
    ChownToUser(web);
    Answer("First by the user");
    ASSERT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}));
    c.prepare();
    if (c.command) {
      std::string output;
      EXPECT_EQ(0, RunAs(nullptr, Admin(), node_.path(), c.command(), {}, &output)) << output;
    } else {
      EXPECT_EQ(0, c.root());
    }
    EXPECT_EQ(std::vector<std::string>{}, NotTheUsers());

    Answer("Then by the user's door");
    EXPECT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}));
    EXPECT_EQ(0, PostAs(&user_, "Then by the user's caller"));
    const std::string bulletin = node_.Read("NEWS.ASC");
    EXPECT_NE(std::string::npos, bulletin.find("Then by the user's door"));
    EXPECT_NE(std::string::npos, bulletin.find("Then by the user's caller")) << bulletin;
  }
}

TEST_F(Board, RootRefusesABoardItCannotWorkOnSafely) {
  uid_t unnamed = 4'000'000;
  while (::getpwuid(unnamed) != nullptr) ++unnamed;
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    std::string told;  // in every program's refusal
  };
  const std::string board = node_.path().string();
  const Case cases[] = {
      {"an owner /etc/passwd does not name", unnamed, 0755,
       "belongs to user " + std::to_string(unnamed) + ", whom /etc/passwd does not name"},
      {"root's, and others may write it", 0, 0777, "(mode 0777)"},
      {"root's, and its group may write it", 0, 0775, "chmod go-w " + board + " mends it"},
  };
  Answer("Never posted");
  const std::vector<std::string> before = node_.Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, ::chown(board.c_str(), c.owner, c.owner == 0 ? 0 : user_.gid));
    fs::permissions(board, fs::perms(c.mode));
    std::string door, tool, post;
    EXPECT_EQ(1, RunAs(nullptr, Door(), node_.path(), {"5"}, {}, &door));
    EXPECT_EQ(1, RunAs(nullptr, Admin(), node_.path(), {"backups", "on"}, {}, &tool));
    EXPECT_EQ(1, RunAs(nullptr, PostProgram(), node_.path(), {"--textfiles", board, "5"},
                       {{"TMPDIR", place_.string()}}, &post));
    for (const std::string* output : {&door, &tool, &post}) {
      EXPECT_NE(std::string::npos, output->find(c.told)) << *output;
    }
    EXPECT_NE(std::string::npos, door.find("Permission denied in module CORVANTO")) << door;
    EXPECT_NE(std::string::npos, post.find("News posting is not available right now.")) << post;
    // Nothing of the board was made or changed.
    EXPECT_EQ(before, node_.Listing());
  }
}

// A log file that the board's user made a link: root's runs neither make
// the file it names nor append to it, whatever the link says.
TEST_F(Board, RootFollowsNoLogLinkOfTheUsers) {
  if (!fs::exists(kSetpriv)) GTEST_SKIP() << "no " << kSetpriv << ": the callers' runs are skipped";
  TempDir sentinel(place_);  // root's own, mode 0700
  fs::permissions(sentinel.path(), fs::perms(0700));
  sentinel.Write("existing.log", "root's own log\n");
  fs::permissions(sentinel.path() / "existing.log", fs::perms(0600));
  struct Case {
    const char* what;
    const char* target;  // in the sentinel directory
  };
  const Case cases[] = {{"a dangling link", "made.log"}, {"a link to root's file", "existing.log"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path link = node_.path() / "NEWS.LOG";
    fs::remove(link);
    fs::create_symlink(sentinel.path() / c.target, link);
    ChownToUser(link);
    const Environment log{{"CORVANTO_LOG", link.string()}};
    Answer("Posted by root");
    EXPECT_EQ(0, RunAs(nullptr, Door(), node_.path(), {"5"}, log));
    EXPECT_EQ(0, RunAs(nullptr, Admin(), node_.path(), {"backups", "on"}, log));
    EXPECT_EQ(0, PostAs(nullptr, "Posted by root's caller", {}, log));
    EXPECT_EQ((std::vector<std::string>{"existing.log"}), sentinel.Listing());
    EXPECT_EQ("root's own log\n", sentinel.Read("existing.log"));
    EXPECT_NE(std::string::npos, node_.Read("NEWS.ASC").find("Posted by root's caller"));
  }
}

// What an older version left as root in the user's board: check names it
// with the command that mends it, the caller is refused before typing a
// word, and once the command has run the caller posts.
TEST_F(Board, CheckAndTheCallersStartTellOfWhatTheBoardsUserDoesNotOwn) {
  const fs::path room = node_.path() / "NEWS.WAIT";
  const fs::path entry = room / "20270101-000000-0001-1";
  struct Case {
    const char* what;
    bool roomIsRoots;  // else the room is the user's, and only its entry root's
    std::string checkLine;
    std::string refusal;
  };
  const std::string shown = room.string();
  const Case cases[] = {
      {"a waiting room of root's", true,
       "./NEWS.WAIT: it or what it holds is root's, not the board's user nobody's: chown -R "
       "nobody: " +
           shown + " mends it",
       "refused: the waiting room " + shown + " cannot take a new article: Permission denied"},
      {"an entry of root's", false,
       "./NEWS.WAIT: it or what it holds is root's, not the board's user nobody's: chown -R "
       "nobody: " +
           shown + " mends it",
       "refused: the waiting article " + entry.string() +
           "/ cannot be posted by this user: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(room);
    Answer("First by the user");
    ASSERT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}));
    fs::create_directories(entry);  // root's, mode 0755
    if (!c.roomIsRoots) ChownToUser(room);

    std::string check;
    EXPECT_EQ(1, RunAs(nullptr, Admin(), node_.path(), {"check"}, {}, &check));
    EXPECT_NE(std::string::npos, check.find(c.checkLine + "\n")) << check;
    std::string refused;
    EXPECT_EQ(
        1, RunAs(&user_, PostProgram(), node_.path(), {"--textfiles", node_.path().string(), "5"},
                 {{"TMPDIR", place_.string()}}, &refused));
    EXPECT_NE(std::string::npos, refused.find(c.refusal)) << refused;

    const std::string mend = c.checkLine.substr(c.checkLine.find("chown"));
    ASSERT_EQ(0,
              std::system(mend.substr(0, mend.size() - std::string(" mends it").size()).c_str()));
    EXPECT_EQ(std::vector<std::string>{}, NotTheUsers());
    if (fs::exists(kSetpriv)) {
      EXPECT_EQ(0, PostAs(&user_, "Posted once mended"));
    } else {
      std::printf("no %s: the post after the mend is skipped\n", kSetpriv);
    }
  }
}

// Root started somewhere the board's user may not reach: the run says so
// and changes nothing, where it would otherwise fail on a file it cannot
// name.
TEST_F(Board, RootStartedWhereTheBoardsUserCannotReachIsToldSo) {
  TempDir privateDir(place_);  // root's, mode 0700, as root's home is
  fs::permissions(privateDir.path(), fs::perms(0700));
  privateDir.Write("CORVANTO.ASW", "Never posted\r\nBody\r\n");
  for (const char* program : {CORVANTO_BINARY, CORVANTO_POST_BINARY}) {
    fs::copy_file(program, privateDir.path() / fs::path(program).filename());
  }
  const std::string board = node_.path().string();
  const Environment temporary{{"TMPDIR", place_.string()}};
  struct Case {
    const char* what;
    fs::path program;
    fs::path start;
    std::vector<std::string> arguments;
    std::string told;
  };
  const Case cases[] = {
      {"the door in root's directory",
       Door(),
       privateDir.path(),
       {"5", "/TXTFILES(" + board + "/)"},
       "the board's user nobody may not read the current directory " + privateDir.path().string() +
           ", which holds the answer and drop files"},
      {"corvanto-post in root's directory",
       PostProgram(),
       privateDir.path(),
       {"--textfiles", board, "5"},
       "refused: the board's user nobody may not read the current directory " +
           privateDir.path().string() + ", as whom corvanto-post works on this board"},
      {"corvanto-post beside a door in root's directory",
       privateDir.path() / "corvanto-post",
       node_.path(),
       {"--textfiles", board, "5"},
       "refused: the board's user nobody may not reach the door program " +
           (privateDir.path() / "corvanto").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string output;
    EXPECT_EQ(1, RunAs(nullptr, c.program, c.start, c.arguments, temporary, &output));
    EXPECT_NE(std::string::npos, output.find(c.told)) << output;
    EXPECT_EQ((std::vector<std::string>{"DORINFO1.DEF"}), node_.Listing());
    EXPECT_TRUE(privateDir.Has("CORVANTO.ASW"));
  }
}

// The rest of what check names when the board's user does not own it: the
// backup setting and a kept pair, a marker, the web files; each line's
// command mends it.
TEST_F(Board, CheckNamesEachFileOfTheBoardThatIsNotTheUsers) {
  const fs::path web = node_.path() / "web";
  fs::create_directory(web);
  ChownToUser(web);
  Answer("First by the user");
  ASSERT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}));
  ASSERT_EQ(0, RunAs(&user_, Admin(), node_.path(), {"backups", "on"}));
  ASSERT_EQ(0, RunAs(&user_, Admin(), node_.path(), {"web", "on", web.string()}));
  Answer("Second by the user");
  ASSERT_EQ(0, RunAs(&user_, Door(), node_.path(), {"5"}));
  std::string kept;
  for (const auto& entry : fs::directory_iterator(node_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("NEWS.BAK.") && name.ends_with(".ANS")) kept = name;
  }
  ASSERT_FALSE(kept.empty());
  node_.Write("NEWS.0123456789ABCDEF.PST", "");
  // As an older run as root left them.
  struct Row {
    std::string shown;  // as check names it
    fs::path path;
  };
  const Row rows[] = {
      {"./NEWS.BAK", node_.path() / "NEWS.BAK"},
      {"./" + kept, node_.path() / kept},
      {"./NEWS.0123456789ABCDEF.PST", node_.path() / "NEWS.0123456789ABCDEF.PST"},
      {(web / "index.html").string(), web / "index.html"},
      {(web / "feed.atom").string(), web / "feed.atom"},
  };
  for (const Row& row : rows) ASSERT_EQ(0, ::chown(row.path.c_str(), 0, 0)) << row.path;

  std::string check;
  EXPECT_EQ(1, RunAs(nullptr, Admin(), node_.path(), {"check"}, {}, &check));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    const std::string mend = "chown nobody: " + row.path.string();
    EXPECT_NE(
        std::string::npos,
        check.find(row.shown + ": root's, not the board's user nobody's: " + mend + " mends it\n"))
        << check;
    EXPECT_EQ(0, std::system(mend.c_str()));
  }
  EXPECT_EQ(std::vector<std::string>{}, NotTheUsers());
  check.clear();
  (void)RunAs(nullptr, Admin(), node_.path(), {"check"}, {}, &check);
  EXPECT_EQ(std::string::npos, check.find("not the board's user")) << check;
}

}  // namespace
}  // namespace corvanto
