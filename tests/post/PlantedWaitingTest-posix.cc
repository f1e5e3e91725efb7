// What others can plant in the waiting room, tried through every program
// that reads it: root's corvanto-admin waiting post and drop, and a caller's
// corvanto-post with the door. Whatever is planted, nothing outside the
// board changes, no run hangs, the honest articles are posted once and in
// order, and the log names what was refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "input/WaitingArticles.h"
#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;
constexpr double kRunLimitSeconds = 10;
// What the file outside the board holds; no bulletin may ever show it.
const std::string kSecretLine = "Root only line";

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

// The first line of `log` that names `name`; "" for none.
std::string LineNaming(const std::string& log, const std::string& name) {
  const std::size_t at = log.find(name);
  if (at == std::string::npos) return "";
  const std::size_t start = log.rfind('\n', at);
  const std::size_t begin = start == std::string::npos ? 0 : start + 1;
  return log.substr(begin, log.find('\n', at) - begin);
}

// A drop file as corvanto-post writes one: twelve lines, the name on 7 and 8.
std::string DorInfoNaming(const std::string& first, const std::string& last) {
  return Lines(
      {"CORVANTO-POST", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0", first, last, "", "1", "0", "60"});
}

// Everything under `directory` as it stands: each name with its mode and
// its bytes, or where a link points.
std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> seen;
  struct stat self {};
  ::lstat(directory.c_str(), &self);
  seen["."] = std::to_string(self.st_mode);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::string held = std::to_string(status.st_mode) + " ";
    if (S_ISLNK(status.st_mode)) {
      held += fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      held += ReadBytes(entry.path());
    }
    seen[fs::relative(entry.path(), directory).string()] = held;
  }
  return seen;
}

// A board in TXT, a directory outside it that only root may read, and a
// waiting room of three entries: the planted one first, then two honest
// ones, saved in that order.
class PlantedRoom {
 public:
  PlantedRoom() {
    fs::create_directories(board());
    fs::create_directories(outside());
    // An entry's files, so that whatever takes the outside for an entry
    // finds one, and a file of twelve lines for an answer or a drop file.
    WriteBytes(outside() / "WAITING.INF",
               "saved 2026-12-24 09:00:00\nposter Outsider\ntail 5 /TXTFILES(..\\..\\) "
               "/DATED(12-24-2026)\n");
    WriteBytes(outside() / "CORVANTO.ASW", "Outside subject\r\nOutside body.\r\n");
    std::vector<std::string> secret(12, kSecretLine);
    WriteBytes(outside() / "SECRET.TXT", Lines(secret));
    fs::permissions(outside() / "SECRET.TXT", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(outside(), fs::perms::owner_all);
    Save(0, "Planted subject", DorInfoNaming("Pat", "Plant"), "5 /TXTFILES(..\\..\\)");
    Save(1, "Honest one", DorInfoNaming("Ann", "Lee"), "5 /TXTFILES(..\\..\\)");
    Save(2, "Honest two", DorInfoNaming("Bob", "Ray"), "5 /TXTFILES(..\\..\\)");
    outsideBefore_ = Snapshot(outside());
  }
  PlantedRoom(const PlantedRoom&) = delete;
  PlantedRoom& operator=(const PlantedRoom&) = delete;

  fs::path base() const { return base_.path(); }
  fs::path board() const { return base_.path() / "TXT"; }
  fs::path room() const { return board() / "NEWS.WAIT"; }
  fs::path outside() const { return base_.path() / "OUTSIDE"; }
  fs::path log() const { return base_.path() / "news.log"; }
  const std::string& planted() const { return names_[0]; }
  fs::path plantedEntry() const { return room() / names_[0]; }

  bool OutsideAsItWas() const { return Snapshot(outside()) == outsideBefore_; }

 private:
  // Saves an entry as corvanto-post does, `second` seconds into the minute.
  void Save(int second, const std::string& subject, const std::string& dorInfo,
            const std::string& tail) {
    WaitingArticle article;
    article.answer = subject + "\r\nA line.\r\n";
    article.dorInfo = dorInfo;
    article.poster = "Forged Name";
    article.savedAt = LocalTime{{2026, 12, 24}, 9, 0, second};
    article.doorTail = tail + " /DATED(" + DateTextOf(article.savedAt.date).bytes() + ")";
    WaitingClaim claim;
    ASSERT_EQ(FileFault::None, SaveWaitingArticle(WaitingRoomOf(room().string()), article, claim));
    ReleaseWaitingEntry(claim);
    names_.push_back(claim.name);
  }

  TempDir base_;
  std::vector<std::string> names_;
  std::map<std::string, std::string> outsideBefore_;
};

struct Plant {
  const char* what;
  std::function<void(const PlantedRoom&)> plant;
  int dropStatus;  // 1 where the entry holds a link or directory that is left
};

void Replace(const fs::path& file, const std::function<void(const fs::path&)>& make) {
  fs::remove(file);
  make(file);
}

const std::vector<Plant>& Plants() {
  static const std::vector<Plant> plants = {
      {"an entry that is a link to a directory outside",
       [](const PlantedRoom& r) {
         fs::remove_all(r.plantedEntry());
         fs::create_directory_symlink(r.outside(), r.plantedEntry());
       },
       0},
      {"an answer that links to a root-only file",
       [](const PlantedRoom& r) {
         Replace(r.plantedEntry() / "CORVANTO.ASW",
                 [&](const fs::path& at) { fs::create_symlink(r.outside() / "SECRET.TXT", at); });
       },
       1},
      {"a DORINFO1.DEF that links to a root-only file",
       [](const PlantedRoom& r) {
         Replace(r.plantedEntry() / "DORINFO1.DEF",
                 [&](const fs::path& at) { fs::create_symlink(r.outside() / "SECRET.TXT", at); });
       },
       1},
      {"an answer that is a FIFO",
       [](const PlantedRoom& r) {
         Replace(r.plantedEntry() / "CORVANTO.ASW",
                 [](const fs::path& at) { ASSERT_EQ(0, ::mkfifo(at.c_str(), 0666)); });
       },
       0},
      {"a forged tail",
       [](const PlantedRoom& r) {
         WriteBytes(r.plantedEntry() / "WAITING.INF",
                    "saved 2026-12-24 09:00:00\nposter Pat Plant\ntail 5 /TXTFILES(" +
                        r.outside().string() + "/) /ALTERNATE(NAME) /DATED(01-01-1999)\n");
       },
       0},
      {"a malformed WAITING.INF",
       [](const PlantedRoom& r) { WriteBytes(r.plantedEntry() / "WAITING.INF", "garbage\n"); }, 0},
      {"a WAITING.INF that cannot be read",
       [](const PlantedRoom& r) {
         Replace(r.plantedEntry() / "WAITING.INF",
                 [](const fs::path& at) { fs::create_directory(at); });
       },
       1},
  };
  return plants;
}

// Runs the program and kills it when it has not ended within the limit.
ProgramResult RunWithin(const std::string& program, const fs::path& directory,
                        const std::vector<std::string>& arguments) {
  RunningProgram running = StartProgram(program, directory, arguments, StandardInput::NullDevice,
                                        StandardOutput::Collected, StandardError::Collected);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kRunLimitSeconds);
  while (running.StatusIfEnded() < 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (running.StatusIfEnded() < 0) {
    ADD_FAILURE() << program << " still ran after " << kRunLimitSeconds << " s: killed";
    running.Kill();
  }
  return running.Finish();
}

// Both honest articles stand once in each bulletin, the later on top, and
// nothing from outside the board does.
void ExpectHonestPosted(const PlantedRoom& r, const std::string& after = "") {
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = ReadBytes(r.board() / name);
    EXPECT_EQ(1u, CountOf(bulletin, "Honest one")) << bulletin;
    EXPECT_EQ(1u, CountOf(bulletin, "Honest two"));
    EXPECT_LT(bulletin.find("Honest two"), bulletin.find("Honest one"));
    if (!after.empty()) {
      EXPECT_LT(bulletin.find(after), bulletin.find("Honest two"));
    }
    EXPECT_FALSE(Holds(bulletin, kSecretLine));
    EXPECT_FALSE(Holds(bulletin, "Outside subject"));
    EXPECT_FALSE(Holds(bulletin, "Planted subject"));
  }
}

TEST(PlantedWaiting, RootsWaitingPostSetsThePlantedEntryAsideAndPostsTheRest) {
  for (const Plant& plant : Plants()) {
    SCOPED_TRACE(plant.what);
    PlantedRoom r;
    plant.plant(r);
    const ProgramResult run = RunWithin(
        kAdmin, r.base(), {"--textfiles", "TXT", "--log", r.log().string(), "waiting", "post"});
    EXPECT_EQ(1, run.exitStatus) << run.standardOutput << run.standardError;
    EXPECT_TRUE(Holds(run.standardOutput, "posted 2, 1 set aside")) << run.standardOutput;
    EXPECT_TRUE(r.OutsideAsItWas());
    ExpectHonestPosted(r);
    const std::string log = ReadBytes(r.log());
    EXPECT_TRUE(Holds(LineNaming(log, r.planted()), "set aside")) << log;
    EXPECT_EQ(std::vector<std::string>{r.planted()}, TempDirListing(r.room()));

    // Set aside, it is passed over from then on, and shown with its reason.
    const ProgramResult again = RunWithin(kAdmin, r.base(), {"--textfiles", "TXT", "waiting"});
    EXPECT_TRUE(Holds(again.standardOutput, r.planted() + "  (set aside: "))
        << again.standardOutput;
    const ProgramResult check = RunWithin(kAdmin, r.base(), {"--textfiles", "TXT", "check"});
    EXPECT_TRUE(Holds(check.standardOutput, "is set aside: ")) << check.standardOutput;
    EXPECT_TRUE(r.OutsideAsItWas());
  }
}

TEST(PlantedWaiting, RootsWaitingDropRemovesOnlyTheEntrysOwnNames) {
  for (const Plant& plant : Plants()) {
    SCOPED_TRACE(plant.what);
    PlantedRoom r;
    plant.plant(r);
    const ProgramResult run = RunWithin(
        kAdmin, r.base(),
        {"--textfiles", "TXT", "--log", r.log().string(), "waiting", "drop", r.planted()});
    EXPECT_EQ(plant.dropStatus, run.exitStatus) << run.standardOutput << run.standardError;
    EXPECT_TRUE(r.OutsideAsItWas());
    if (plant.dropStatus == 0) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(r.plantedEntry())));
    } else {
      // The link or directory inside is left, and the sysop is told of it.
      EXPECT_TRUE(Holds(run.standardError, "which is left for you to look at"))
          << run.standardError;
    }
    const ProgramResult post =
        RunWithin(kAdmin, r.base(), {"--textfiles", "TXT", "waiting", "post"});
    EXPECT_TRUE(Holds(post.standardOutput, "posted 2")) << post.standardOutput;
    ExpectHonestPosted(r);
    EXPECT_TRUE(r.OutsideAsItWas());
  }
}

TEST(PlantedWaiting, ACallersPostGoesOnPastThePlantedEntry) {
  for (const Plant& plant : Plants()) {
    SCOPED_TRACE(plant.what);
    PlantedRoom r;
    plant.plant(r);
    fs::create_directories(r.base() / "node1");
    WriteBytes(r.base() / "node1" / "DOOR32.SYS", Door32Sys("Cy Dee", "CY"));
    // This terminal answers no probe of the character set: cp437, named,
    // is what the probe would settle on, without its wait.
    CallerOnTerminal caller(kPost,
                            {"--charset", "cp437", "--dropfile", "node1/DOOR32.SYS", "--idle", "10",
                             "--log", r.log().string(), "5", "/TXTFILES(TXT)"},
                            r.base());
    ASSERT_TRUE(caller.WaitForText("Subject: ", kRunLimitSeconds)) << caller.output();
    caller.Type("From the caller\rHello.\r/S\r");
    EXPECT_EQ(0, caller.ExitWithin(kRunLimitSeconds)) << caller.output();
    EXPECT_TRUE(Holds(caller.output(), "Done. The article is posted")) << caller.output();
    EXPECT_TRUE(r.OutsideAsItWas());
    ExpectHonestPosted(r, "From the caller");
    const std::string log = ReadBytes(r.log());
    EXPECT_TRUE(Holds(LineNaming(log, r.planted()), "set aside")) << log;

    // The door, run by the host on the board itself, meets nothing of it.
    fs::create_directories(r.base() / "node2");
    WriteBytes(r.base() / "node2" / "CORVANTO.ASW", "From the door\r\nHi.\r\n");
    const ProgramResult door =
        RunWithin(CORVANTO_BINARY, r.base() / "node2", {"5", "/TXTFILES(..\\TXT)"});
    EXPECT_EQ(0, door.exitStatus) << door.standardOutput;
    EXPECT_TRUE(r.OutsideAsItWas());
  }
}

TEST(PlantedWaiting, ACallerWhoseArticleIsSetAsideIsToldSo) {
  // A prefix that climbs out of the textfiles directory and back: from
  // inside an entry the door's way back no longer leads to this board.
  TempDir base;
  fs::create_directories(base.path() / "TXT");
  fs::create_directories(base.path() / "node1");
  WriteBytes(base.path() / "node1" / "DOOR32.SYS", Door32Sys("Cy Dee", "CY"));
  const fs::path log = base.path() / "news.log";
  CallerOnTerminal caller(kPost,
                          {"--dropfile", "node1/DOOR32.SYS", "--log", log.string(), "5",
                           "/TXTFILES(TXT)", "/ALTERNATE(..\\TXT\\NEWS)"},
                          base.path());
  ASSERT_TRUE(caller.WaitForText("Subject: ", kRunLimitSeconds)) << caller.output();
  caller.Type("From the caller\rHello.\r/S\r");
  EXPECT_EQ(1, caller.ExitWithin(kRunLimitSeconds)) << caller.output();
  EXPECT_TRUE(Holds(caller.output(), "could not be posted: it is kept for the sysop"))
      << caller.output();
  EXPECT_FALSE(Holds(caller.output(), "will be posted later"));
  EXPECT_TRUE(Holds(ReadBytes(log), "names the bulletins")) << ReadBytes(log);
  EXPECT_EQ(1u, TempDirListing(base.path() / "TXT" / "NEWS.WAIT").size());
}

TEST(PlantedWaiting, WaitingShowsThePosterTheDoorWillPost) {
  struct Case {
    const char* tail;
    const char* shown;
  };
  // The name lines of DORINFO1.DEF, as the door makes them: with
  // /KEEPCASE as written, without it each line's first letter alone raised.
  const Case cases[] = {
      {"5 /TXTFILES(..\\..\\) /KEEPCASE", "John McDonald"},
      {"5 /TXTFILES(..\\..\\)", "John Mcdonald"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    TempDir base;
    fs::create_directories(base.path() / "TXT");
    WaitingArticle article;
    article.answer = "Shown poster\r\nA line.\r\n";
    article.dorInfo = DorInfoNaming("John", "McDonald");
    article.poster = "Forged Name";
    article.savedAt = LocalTimeNow();
    article.doorTail =
        std::string(c.tail) + " /DATED(" + DateTextOf(article.savedAt.date).bytes() + ")";
    WaitingClaim claim;
    ASSERT_EQ(FileFault::None,
              SaveWaitingArticle(WaitingRoomOf((base.path() / "TXT" / "NEWS.WAIT").string()),
                                 article, claim));
    ReleaseWaitingEntry(claim);
    const ProgramResult listed = RunWithin(kAdmin, base.path(), {"--textfiles", "TXT", "waiting"});
    EXPECT_TRUE(Holds(listed.standardOutput, "  " + std::string(c.shown) + "  1 line  "))
        << listed.standardOutput;
    EXPECT_FALSE(Holds(listed.standardOutput, "Forged Name"));
    const ProgramResult posted =
        RunWithin(kAdmin, base.path(), {"--textfiles", "TXT", "waiting", "post"});
    EXPECT_EQ(0, posted.exitStatus) << posted.standardOutput;
    EXPECT_TRUE(Holds(ReadBytes(base.path() / "TXT" / "NEWS.ASC"),
                      "Posted by " + std::string(c.shown) + " on "));
  }
}

}  // namespace
}  // namespace corvanto
