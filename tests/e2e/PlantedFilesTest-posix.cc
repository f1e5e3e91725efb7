// What lies in the board's directory, or where its log and web files go,
// is input: a FIFO, a link or a forged setting planted there makes no
// program hang, write outside the board or post an article twice. Each
// planted thing meets root's commands, a caller's post and the door.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2e.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kDoor = CORVANTO_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;
const std::string kPost = CORVANTO_POST_BINARY;
const std::string kSetsid = "/usr/bin/setsid";
constexpr double kRunLimit = 10;  // seconds: a run still going then is hung

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Everything under `directory` as it stands: each name with its kind, mode
// and bytes (a link with what it names).
std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> shot;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::string what = std::to_string(status.st_mode) + " ";
    if (entry.is_symlink()) {
      what += "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      what += ReadBytes(entry.path());
    }
    shot[fs::relative(entry.path(), directory).string()] = what;
  }
  return shot;
}

struct RunEnd {
  std::string what;
  int status = -1;  // -1: still running after the limit, then killed
  std::string output;
  bool typed = false;  // a caller's post: the caller got to type the article
};

// Runs `program` in `directory`, in a process group of its own (setsid),
// and kills the group, the doors it started included, when it has not ended
// within the limit.
RunEnd RunWithin(const std::string& what, const std::string& program, const fs::path& directory,
                 std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program);
  RunningProgram running = StartProgram(kSetsid, directory, arguments, StandardInput::NullDevice,
                                        StandardOutput::Collected, StandardError::Collected);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRunLimit);
  while (running.StatusIfEnded() < 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool hung = running.StatusIfEnded() < 0;
  if (hung) ::kill(-static_cast<pid_t>(running.process()), SIGKILL);
  const ProgramResult result = running.Finish();
  return RunEnd{what, hung ? -1 : result.exitStatus, result.standardOutput + result.standardError};
}

std::string Door32Sys(const std::string& realName) {
  std::string file;
  for (const std::string& line :
       {std::string("2"), std::string("5"), std::string("38400"), std::string("Test BBS"),
        std::string("1"), realName, std::string("X"), std::string("30"), std::string("60"),
        std::string("1"), std::string("1")}) {
    file += line + "\r\n";
  }
  return file;
}

// A caller of the host posts through corvanto-post with `door`.
RunEnd CallerPosts(const fs::path& start, const std::string& realName, const std::string& subject,
                   const std::string& door) {
  WriteBytes(start / "DOOR32.SYS", Door32Sys(realName));
  // This terminal answers no probe of the character set: cp437, named,
  // is what the probe would settle on, without its wait.
  ProgramOnTerminal caller(kPost, start,
                           {"--charset", "cp437", "--door", door, "5", "/TXTFILES(TXT)"});
  RunEnd run{"a caller's post of \"" + subject + "\"", -1, ""};
  if (caller.WaitForText("Subject: ", kRunLimit)) {
    (void)caller.Type(subject + "\rA line of it.\r/S\r");
    run.typed = true;
  } else {
    (void)caller.Type("\r");  // a refusal before the first prompt waits for a key
  }
  run.status = caller.ExitWithin(kRunLimit);
  if (run.status < 0) caller.SendSignal(SIGKILL, true);  // the door it started goes too
  run.output = caller.output() + caller.errorOutput();
  return run;
}

RunEnd DoorPosts(const fs::path& board, const std::string& subject) {
  WriteBytes(board / "CORVANTO.ASW", subject + "\r\nA line of it.\r\n");
  return RunWithin("the door's post of \"" + subject + "\"", kDoor, board, {"5"});
}

RunEnd Admin(const fs::path& start, const std::vector<std::string>& words) {
  std::vector<std::string> arguments{"--textfiles", "TXT"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  std::string what = "corvanto-admin";
  for (const std::string& word : words) what += " " + word;
  return RunWithin(what, kAdmin, start, arguments);
}

// The list's id of the article whose subject is `subject`.
std::string IdOf(const fs::path& start, const std::string& subject) {
  const RunEnd listed = Admin(start, {"list"});
  const std::size_t at = listed.output.find(subject);
  if (at == std::string::npos) return "";
  const std::size_t line = listed.output.rfind('\n', at) + 1;
  const std::size_t id = listed.output.find_first_not_of(' ', listed.output.find(' ', line));
  return "@" + listed.output.substr(id, listed.output.find(' ', id) - id);
}

// The board under test: TXT (the board's directory), WWW (its web files),
// SENTINEL (what nothing may touch) and board.log (the log) in `start`.
// The honest articles are posted, one left waiting; `plant` then spoils
// the board, and what follows meets it.
struct Planted {
  const char* what;
  std::function<void(const fs::path& start)> plant;
  const char* logged;  // what the log (or the run's own report) names; "" for nothing
  bool sentinelKept;   // false: a link that root follows as the board's user only
  std::function<void(const fs::path& start)> clear = [](const fs::path&) {};
};

void PrepareBoard(const fs::path& start) {
  fs::create_directories(start / "TXT");
  fs::create_directories(start / "WWW");
  fs::create_directories(start / "SENTINEL" / "INNER");
  WriteBytes(start / "SENTINEL" / "KEEP", "the sentinel's own bytes\n");
  WriteBytes(start / "SENTINEL" / "INNER" / "ALSO", "more of them\n");
  ASSERT_EQ(0, DoorPosts(start / "TXT", "Honest first").status);
  ASSERT_EQ(0, DoorPosts(start / "TXT", "Doomed article").status);
  ASSERT_EQ(0, Admin(start, {"web", "on", (start / "WWW").string()}).status);
  // A door that tells its version and fails every post leaves the article
  // waiting.
  const fs::path failing = start / "failing-door";
  WriteBytes(failing, "#!/bin/sh\n[ \"$1\" = --version ] && exec " + kDoor + " \"$@\"\nexit 1\n");
  fs::permissions(failing, fs::perms::owner_all);
  ASSERT_EQ(1, CallerPosts(start, "Ann Lee", "Honest waiting", failing.string()).status);
}

TEST(PlantedFiles, NoneMakesARunHangWriteOutsideTheBoardOrPostTwice) {
  const std::string marker = "NEWS.0123456789ABCDEF.PST";
  const Planted cases[] = {
      {"a FIFO named as a posted marker",
       [&](const fs::path& start) { ::mkfifo((start / "TXT" / marker).c_str(), 0666); },
       "NEWS.0123456789ABCDEF.PST: not a file", true},
      {"a FIFO as the ANSI bulletin",
       [](const fs::path& start) {
         fs::remove(start / "TXT" / "NEWS.ANS");
         ::mkfifo((start / "TXT" / "NEWS.ANS").c_str(), 0666);
       },
       "NEWS.ANS", true, [](const fs::path& start) { fs::remove(start / "TXT" / "NEWS.ANS"); }},
      {"a FIFO as the log",
       [](const fs::path& start) {
         fs::remove(start / "board.log");
         ::mkfifo((start / "board.log").c_str(), 0666);
       },
       "board.log cannot be written: Operation not permitted", true},
      {"the log a link to nothing",
       [](const fs::path& start) {
         fs::remove(start / "board.log");
         fs::create_symlink(start / "SENTINEL" / "NEW.LOG", start / "board.log");
       },
       "", false},
      {"the log a link to a file",
       [](const fs::path& start) {
         fs::remove(start / "board.log");
         fs::create_symlink(start / "SENTINEL" / "KEEP", start / "board.log");
       },
       "", false},
      {"NEWS.WEB naming a relative directory",
       [](const fs::path& start) {
         WriteBytes(start / "TXT" / "NEWS.WEB", "directory SENTINEL/\r\ntitle Forged\r\nkey 1\r\n");
       },
       "SENTINEL/: not a full name of a directory", true},
      {"NEWS.WEB naming a file as its directory",
       [](const fs::path& start) {
         WriteBytes(start / "TXT" / "NEWS.WEB", "directory " + (start / "SENTINEL").string() +
                                                    "/KEEP\r\ntitle Forged\r\nkey 1\r\n");
       },
       "/SENTINEL/KEEP/: not a directory", true},
      {"index.html a link to a file outside",
       [](const fs::path& start) {
         fs::remove(start / "WWW" / "index.html");
         fs::create_symlink(start / "SENTINEL" / "KEEP", start / "WWW" / "index.html");
       },
       "index.html was a link", true},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir start;
    ::setenv("CORVANTO_LOG", (start.path() / "board.log").c_str(), 1);
    PrepareBoard(start.path());
    if (::testing::Test::HasFatalFailure()) break;
    const std::map<std::string, std::string> sentinel = Snapshot(start.path() / "SENTINEL");
    c.plant(start.path());

    std::vector<RunEnd> runs;
    runs.push_back(Admin(start.path(), {"waiting", "post"}));
    runs.push_back(Admin(start.path(), {"web", "refresh"}));
    const std::string doomed = IdOf(start.path(), "Doomed article");
    if (!doomed.empty()) runs.push_back(Admin(start.path(), {"remove", doomed}));
    runs.push_back(CallerPosts(start.path(), "Bob Ray", "Honest caller", kDoor));
    // Where posting cannot work the caller is told so before typing.
    const bool callerTyped = runs.back().typed;
    runs.push_back(DoorPosts(start.path() / "TXT", "Honest door"));

    std::string told;
    for (const RunEnd& run : runs) {
      SCOPED_TRACE(run.what);
      EXPECT_NE(-1, run.status) << "hung: " << run.output;
      told += run.output;
    }
    if (fs::is_regular_file(start.path() / "board.log"))
      told += ReadBytes(start.path() / "board.log");
    EXPECT_TRUE(Holds(told, c.logged)) << told;
    if (c.sentinelKept) {
      EXPECT_EQ(sentinel, Snapshot(start.path() / "SENTINEL"));
    }
    EXPECT_TRUE(fs::is_regular_file(start.path() / "TXT" / "NEWS.ASC"));

    // Once the planted thing is gone, whatever was held back is posted,
    // and every honest article stands in the bulletin once.
    c.clear(start.path());
    ::unsetenv("CORVANTO_LOG");
    EXPECT_EQ(0, Admin(start.path(), {"waiting", "post"}).status);
    if (fs::exists(start.path() / "TXT" / "CORVANTO.ASW")) {
      EXPECT_EQ(0, RunWithin("the door again", kDoor, start.path() / "TXT", {"5"}).status);
    }
    const std::string bulletin = ReadBytes(start.path() / "TXT" / "NEWS.ASC");
    for (const char* subject : {"Honest first", "Honest waiting", "Honest caller", "Honest door"}) {
      SCOPED_TRACE(subject);
      const bool saved = callerTyped || std::string(subject) != "Honest caller";
      EXPECT_EQ(saved ? 1u : 0u, CountOf(bulletin, subject)) << bulletin;
    }
    EXPECT_TRUE(fs::is_regular_file(start.path() / "WWW" / "index.html") ||
                !Holds(c.what, "index.html"));
  }
}

// The sysop at a terminal, where the tool's own messages stand in for the
// log's lines, is still told of a log that cannot be used.
TEST(PlantedFiles, ALogThatIsNoFileIsToldToTheSysopAtATerminal) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  ASSERT_EQ(0, DoorPosts(start.path() / "TXT", "Honest first").status);
  ASSERT_EQ(0, ::mkfifo((start.path() / "board.log").c_str(), 0666));
  const std::string command = kAdmin + " --textfiles TXT --log board.log remove 1";
  const RunEnd run = RunWithin("corvanto-admin remove on a terminal", "/usr/bin/script",
                               start.path(), {"-qec", command, "/dev/null"});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_TRUE(Holds(run.output, "removed article 1")) << run.output;
  EXPECT_TRUE(Holds(run.output, "board.log cannot be written: Operation not permitted"))
      << run.output;
}

}  // namespace
}  // namespace corvanto
