// Boards on file systems whose locks cannot keep nodes apart, mounted for
// real through FUSE: one that keeps its locks to each mount (two mounts of
// one directory stand for two machines, as sshfs gives them), and one whose
// lock calls fail. The programs refuse such a board before the caller
// types and before they change anything.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kLockFs = CORVANTO_LOCK_FS;
const std::string kDoor = (fs::path(kPost).parent_path() / "corvanto").string();
const std::string kAdmin = (fs::path(kPost).parent_path() / "corvanto-admin").string();

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Why these tests cannot run here, or empty.
std::string WhyNotMountable() {
  if (kLockFs.empty()) return "built without libfuse3-dev: no FUSE file system to mount";
  if (::geteuid() != 0) return "mounting a FUSE file system needs root";
  if (!fs::exists("/dev/fuse")) return "no /dev/fuse on this machine";
  return "";
}

// The test file system showing `backing` at `mountPoint` while it lives.
class FuseMount {
 public:
  FuseMount(const fs::path& backing, const fs::path& mountPoint, const std::string& mode,
            const std::string& subtype)
      : mountPoint_(mountPoint) {
    fs::create_directories(mountPoint);
    struct stat before {};
    ::stat(mountPoint.c_str(), &before);
    program_ = StartProgram(
        kLockFs, backing, {backing.string(), mountPoint.string(), mode, "-o", "subtype=" + subtype},
        StandardInput::NullDevice, StandardOutput::NullDevice);
    for (int tries = 0; tries < 100; ++tries) {
      struct stat now {};
      if (::stat(mountPoint.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
        mounted_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // The file system ends once its mount is gone; where another mount
  // namespace still holds a copy of the mount, it is ended after a while.
  ~FuseMount() {
    (void)::umount2(mountPoint_.c_str(), MNT_DETACH);
    for (int tries = 0; tries < 100 && program_.StatusIfEnded() < 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    program_.Kill();
    (void)program_.Finish();
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  fs::path mountPoint_;
  RunningProgram program_;
  bool mounted_ = false;
};

ProgramResult RunTool(const std::string& program, const fs::path& directory,
                      const std::vector<std::string>& arguments) {
  return RunProgram(program, directory, arguments, StandardInput::NullDevice,
                    StandardError::Collected);
}

// The board as two machines see it over sshfs: each mount keeps its own
// locks. The sysop's proof shows it, and every program refuses the board
// until it is said to have one machine.
TEST(LockFileSystem, ABoardWhoseLocksStayOnOneMountIsRefused) {
  if (const std::string why = WhyNotMountable(); !why.empty()) GTEST_SKIP() << why;
  TempDir place;
  const fs::path backing = place.path() / "board";
  fs::create_directories(backing);
  WriteBytes(backing / "NEWS.ANS", "earlier ANSI news\r\n");
  WriteBytes(backing / "NEWS.ASC", "earlier news\r\n");
  const FuseMount one(backing, place.path() / "one", "local", "sshfs");
  const FuseMount other(backing, place.path() / "other", "local", "sshfs");
  ASSERT_TRUE(one.mounted() && other.mounted());
  const std::string onOne = (place.path() / "one").string();
  const std::string onOther = (place.path() / "other").string();

  // The proof: held through one mount, the lock is free through the other.
  RunningProgram hold =
      StartProgram(kAdmin, place.path(), {"--textfiles", onOne, "--one-machine", "lock", "hold"});
  bool held = false;
  for (int tries = 0; tries < 100 && !held; ++tries) {
    held = RunTool(kAdmin, place.path(), {"--textfiles", onOne, "lock", "try"}).exitStatus == 1;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(held);
  const ProgramResult tried =
      RunTool(kAdmin, place.path(), {"--textfiles", onOther, "lock", "try"});
  EXPECT_EQ(0, tried.exitStatus) << tried.standardOutput << tried.standardError;
  EXPECT_TRUE(Holds(tried.standardOutput, "is free")) << tried.standardOutput;
  hold.Kill();
  (void)hold.Finish();

  const std::vector<std::string> before = TempDirListing(backing);
  const ProgramResult post = RunTool(kPost, place.path(), {"--ask-name", "--textfiles", onOne});
  EXPECT_EQ(1, post.exitStatus);
  EXPECT_EQ("\r\nNews posting is not available right now.\r\n", post.standardOutput);
  EXPECT_TRUE(Holds(post.standardError,
                    "is on a file system of type fuse.sshfs, whose locks do "
                    "not reach other machines"))
      << post.standardError;
  EXPECT_FALSE(Holds(post.standardOutput + post.standardError, "Your name"));

  fs::create_directories(place.path() / "node");
  WriteBytes(place.path() / "node" / "CORVANTO.ASW", CrLfLines({"A subject", "A body line"}));
  const ProgramResult door =
      RunTool(kDoor, place.path() / "node", {"5", "/TXTFILES(" + onOne + "/)"});
  EXPECT_EQ(1, door.exitStatus);
  EXPECT_TRUE(Holds(door.standardOutput, "Advanced feature unavailable")) << door.standardOutput;
  EXPECT_TRUE(Holds(door.standardError, "fuse.sshfs")) << door.standardError;
  EXPECT_TRUE(fs::exists(place.path() / "node" / "CORVANTO.ASW"));

  const ProgramResult remove = RunTool(kAdmin, place.path(), {"--textfiles", onOne, "remove", "1"});
  EXPECT_EQ(1, remove.exitStatus);
  EXPECT_TRUE(Holds(remove.standardError, "fuse.sshfs")) << remove.standardError;

  // Nothing saved, nothing left, nothing changed.
  EXPECT_EQ(before, TempDirListing(backing));
  EXPECT_EQ("earlier ANSI news\r\n", ReadBytes(backing / "NEWS.ANS"));
  EXPECT_EQ("earlier news\r\n", ReadBytes(backing / "NEWS.ASC"));

  // Said to have one machine, the board takes the caller, and the door it
  // runs posts the article there.
  CallerOnTerminal caller(kPost, {"--ask-name", "--one-machine", "--textfiles", onOne},
                          place.path());
  ASSERT_TRUE(caller.WaitForText("Your name: ", 20)) << caller.output();
  caller.Type("Ann Lee\r");
  ASSERT_TRUE(caller.WaitForText("Subject: ", 20)) << caller.output();
  caller.Type("One machine\rHello.\r/S\r");
  EXPECT_EQ(0, caller.ExitWithin(60)) << caller.output() << caller.errorOutput();
  EXPECT_TRUE(Holds(ReadBytes(backing / "NEWS.ASC"), "One machine"));
}

// A file system whose lock calls fail (ENOLCK, as NFS without its lock
// service): refused before the first prompt in plain words, nothing left;
// the door's own screen keeps its text, its log line says what it is.
TEST(LockFileSystem, ABoardWhoseLocksFailIsRefusedInPlainWords) {
  if (const std::string why = WhyNotMountable(); !why.empty()) GTEST_SKIP() << why;
  TempDir place;
  const fs::path backing = place.path() / "board";
  fs::create_directories(backing);
  WriteBytes(backing / "NEWS.ANS", "earlier ANSI news\r\n");
  WriteBytes(backing / "NEWS.ASC", "earlier news\r\n");
  const FuseMount mount(backing, place.path() / "mnt", "failing", "lockless");
  ASSERT_TRUE(mount.mounted());
  const std::string board = (place.path() / "mnt").string();

  const std::vector<std::string> before = TempDirListing(backing);
  const ProgramResult post = RunTool(kPost, place.path(), {"--ask-name", "--textfiles", board});
  EXPECT_EQ(1, post.exitStatus);
  EXPECT_EQ("\r\nNews posting is not available right now.\r\n", post.standardOutput);
  EXPECT_TRUE(Holds(post.standardError,
                    "NEWS.LCK cannot be locked: a file system of type "
                    "fuse.lockless that cannot lock files (no locks available)"))
      << post.standardError;
  EXPECT_FALSE(Holds(post.standardError, "Device I/O error")) << post.standardError;
  EXPECT_EQ(before, TempDirListing(backing));

  fs::create_directories(place.path() / "node");
  WriteBytes(place.path() / "node" / "CORVANTO.ASW", CrLfLines({"A subject", "A body line"}));
  const ProgramResult door =
      RunTool(kDoor, place.path() / "node", {"5", "/TXTFILES(" + board + "/)"});
  EXPECT_EQ(1, door.exitStatus);
  EXPECT_TRUE(Holds(door.standardOutput, "Device I/O error in module CORVANTO"))
      << door.standardOutput;
  EXPECT_TRUE(Holds(door.standardError, "the file system cannot lock files (no locks available)"))
      << door.standardError;
  EXPECT_TRUE(fs::exists(place.path() / "node" / "CORVANTO.ASW"));
  EXPECT_EQ(before, TempDirListing(backing));

  // A board whose lock file is there already: the sysop's check tells.
  WriteBytes(backing / "NEWS.LCK", "");
  const ProgramResult check = RunTool(kAdmin, place.path(), {"--textfiles", board, "check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_TRUE(Holds(check.standardOutput, "fuse.lockless that cannot lock files"))
      << check.standardOutput;
  EXPECT_EQ("earlier ANSI news\r\n", ReadBytes(backing / "NEWS.ANS"));
  EXPECT_EQ("earlier news\r\n", ReadBytes(backing / "NEWS.ASC"));
}

// A network file system's client that still names the bulletin another
// machine replaced (GlusterFS then fails a link made from the name with
// EIO until the name is opened again): the check before the caller types
// keeps the bulletin aside again under the lock, after opening it afresh,
// and takes the caller; the door posts the article in one of its runs.
TEST(LockFileSystem, ABulletinNamedStaleIsKeptAsideAgainAndTheCallerIsTaken) {
  if (const std::string why = WhyNotMountable(); !why.empty()) GTEST_SKIP() << why;
  TempDir place;
  const fs::path backing = place.path() / "board";
  fs::create_directories(backing);
  WriteBytes(backing / "NEWS.ANS", "earlier ANSI news\r\n");
  WriteBytes(backing / "NEWS.ASC", "earlier news\r\n");
  const FuseMount mount(backing, place.path() / "mnt", "stale", "stalefs");
  ASSERT_TRUE(mount.mounted());
  const std::string board = (place.path() / "mnt").string();

  CallerOnTerminal caller(kPost, {"--ask-name", "--textfiles", board}, place.path());
  ASSERT_TRUE(caller.WaitForText("Your name: ", 20)) << caller.output() << caller.errorOutput();
  caller.Type("Ann Lee\r");
  ASSERT_TRUE(caller.WaitForText("Subject: ", 20)) << caller.output();
  caller.Type("Named stale\rHello.\r/S\r");
  const int status = caller.ExitWithin(60);
  EXPECT_FALSE(Holds(caller.errorOutput(), "refused")) << caller.errorOutput();
  // The door's own keep-aside meets the stale name too and leaves the
  // article waiting; the sysop's next post takes it.
  if (status != 0) {
    const ProgramResult rest =
        RunTool(kAdmin, place.path(), {"--textfiles", board, "waiting", "post"});
    EXPECT_EQ(0, rest.exitStatus) << rest.standardOutput << rest.standardError;
  }
  EXPECT_TRUE(Holds(ReadBytes(backing / "NEWS.ASC"), "Named stale"));
  EXPECT_TRUE(Holds(ReadBytes(backing / "NEWS.ANS"), "Named stale"));
}

// The door's commit keeps the old bulletin aside under a second name: where
// the client names the bulletin stale, the link fails and a copy made
// through the name (looked up afresh) stands in for it; the article is
// posted in the first run.
TEST(LockFileSystem, TheDoorKeepsAStaleNamedBulletinAsideAsACopy) {
  if (const std::string why = WhyNotMountable(); !why.empty()) GTEST_SKIP() << why;
  TempDir place;
  const fs::path backing = place.path() / "board";
  fs::create_directories(backing);
  WriteBytes(backing / "NEWS.ANS", "earlier ANSI news\r\n");
  WriteBytes(backing / "NEWS.ASC", "earlier news\r\n");
  const FuseMount mount(backing, place.path() / "mnt", "stale", "stalefs");
  ASSERT_TRUE(mount.mounted());
  fs::create_directories(place.path() / "node");
  WriteBytes(place.path() / "node" / "CORVANTO.ASW", CrLfLines({"A subject", "A body line"}));
  const ProgramResult door = RunTool(kDoor, place.path() / "node",
                                     {"5", "/TXTFILES(" + (place.path() / "mnt").string() + "/)"});
  EXPECT_EQ(0, door.exitStatus) << door.standardOutput << door.standardError;
  EXPECT_FALSE(fs::exists(place.path() / "node" / "CORVANTO.ASW"));
  EXPECT_TRUE(Holds(ReadBytes(backing / "NEWS.ANS"), "A subject"));
  EXPECT_TRUE(Holds(ReadBytes(backing / "NEWS.ASC"), "A subject"));
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "NEWS.ASC", "NEWS.LCK"}),
            TempDirListing(backing));
}

}  // namespace
}  // namespace corvanto
