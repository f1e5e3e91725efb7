// A board in hold mode: each caller's article waits in the waiting room
// until the sysop approves or drops it, and the sysop's notify command
// hears of each one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Plays callers with the post program on a pseudo-terminal and the sysop with the admin program,
// both working on one temporary board directory. The runs share state only through files there:
// the drop file, the settings, the waiting room, the bulletins, and the lines or log that the
// notify command leaves behind. In the main test the order matters, since articles must be held
// before the sysop can list, approve or drop them, and each step checks what the one before it
// left. What the notify command leaves can come after the caller's run has ended, so it is polled
// for rather than read once.
const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;

// The search resumes one byte after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Changes the first match only, and gives the text back unchanged when `from` is missing, without
// any failure of its own.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The sysop's notify command: a script that writes one line for each
// start (its arguments, then the article's values, each in brackets) to
// CALLS in its own directory.
fs::path WriteNotifyScript(const fs::path& directory) {
  const fs::path script = directory / "notify.sh";
  // The shell's printf repeats '[%s]' for each argument, so the brackets show where one argument
  // ends and the next begins. The braces send both printf calls through one append, and the
  // newline at the end is what CallsWhenThere counts.
  WriteBytes(script,
             "#!/bin/sh\n"
             "{ printf '[%s]' \"$@\"; printf ' poster[%s] subject[%s] entry[%s] state[%s] "
             "saved[%s]\\n' \"$CORVANTO_POSTER\" \"$CORVANTO_SUBJECT\" \"$CORVANTO_ENTRY\" "
             "\"$CORVANTO_STATE\" \"$CORVANTO_SAVED\"; } >> \"" +
                 (directory / "CALLS").string() + "\"\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

// The lines of CALLS once it holds `lines` of them (10 s at most).
std::vector<std::string> CallsWhenThere(const fs::path& calls, std::size_t lines) {
  std::vector<std::string> read;
  for (int step = 0; step < 100; ++step) {
    // Each pass reads the whole file anew, so lines from the pass before must go or they would be
    // counted twice.
    read.clear();
    if (fs::exists(calls)) {
      const std::string bytes = ReadBytes(calls);
      // Only text ended by a newline is taken, so a line still being written waits for a later
      // pass.
      for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos;
           at = end + 1) {
        read.push_back(bytes.substr(at, end - at));
      }
    }
    // Returns every line found, even beyond the number asked for, which lets a caller of this
    // function notice one too many.
    if (read.size() >= lines) return read;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Time is up: the short list goes back, and the size check in the test reports it.
  return read;
}

// A caller whose article the board holds: the caller is told it waits.
void PostHeld(const fs::path& start, const std::string& realName, const std::string& keys,
              const std::vector<std::string>& options, const fs::path& settings) {
  // Each call overwrites the drop file, so it must be written before the program starts. The
  // handle X differs from the real name, which shows which of the two an article is posted under.
  WriteBytes(start / "DOOR32.SYS", Door32Sys(realName, "X"));
  std::vector<std::string> arguments = options;
  for (const char* word : {"--charset", "cp437", "5", "/TXTFILES(TXT)"}) arguments.push_back(word);
  CallerOnTerminal caller(kPost, arguments, start, {{"CORVANTO_CONFIG", settings.string()}});
  // A failed ASSERT here leaves only this helper; the calling test runs on to its own checks.
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10));
  caller.Type(keys);
  // A held article ends the run with status 1, where a posted one gives 0.
  ASSERT_EQ(1, caller.ExitWithin(30)) << caller.output();
  EXPECT_NE(std::string::npos,
            caller.output().find(
                "The article is saved: it waits for the sysop, who posts it once approved."))
      << caller.output();
}

ProgramResult Admin(const fs::path& start, std::vector<std::string> words) {
  words.insert(words.begin(), {"--textfiles", "TXT"});
  return RunProgram(kAdmin, start, words, StandardInput::NullDevice, StandardError::Collected);
}

TEST(HoldMode, HeldArticlesWaitForTheSysopWhoApprovesOneOnceAndDropsTheOther) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  const fs::path script = WriteNotifyScript(start.path());
  // Outside input never reaches a command line: the quoted words and the
  // poster's name come to the script as the bytes they are.
  const std::string notify = "notify = " + script.string() + " \"two words\" $HOME;x\n";
  const fs::path holding = start.path() / "hold.conf";
  const fs::path notHolding = start.path() / "plain.conf";
  WriteBytes(holding, "hold = on\n" + notify);
  WriteBytes(notHolding, notify);
  const std::string planted = "Ann $(touch PLANTED);Lee";

  // The two articles reach the waiting room by different routes: the first by the settings file,
  // the second by --hold under settings that do not mention holding.
  PostHeld(start.path(), planted, "Held news\rFor the sysop.\r/S\r", {}, holding);
  PostHeld(start.path(), "Bob Ray", "Refused news\rNot for all.\r/S\r", {"--hold"}, notHolding);
  EXPECT_FALSE(fs::exists(start.path() / "TXT" / "NEWS.ANS"));
  const fs::path room = start.path() / "TXT" / "NEWS.WAIT";
  const std::vector<std::string> entries = TempDirListing(room);
  ASSERT_EQ(2u, entries.size());

  const std::vector<std::string> calls = CallsWhenThere(start.path() / "CALLS", 2);
  ASSERT_EQ(2u, calls.size());
  // Skips the line's first 6 characters and keeps the 19 of the time stamp, which begins with
  // year, month and day.
  const std::string saved = ReadBytes(room / entries[0] / "WAITING.INF").substr(6, 19);
  // The quoted words arrive as one argument and $HOME;x unexpanded, as they would not if a shell
  // had read the setting. This also pins entries[0] to the first caller's article, which the steps
  // below rely on.
  EXPECT_EQ("[two words][$HOME;x] poster[" + planted + "] subject[Held news] entry[" + entries[0] +
                "] state[awaiting-approval] saved[" + saved + "]",
            calls[0]);
  EXPECT_NE(std::string::npos, calls[1].find("poster[Bob Ray] subject[Refused news]"));
  // This file would appear if a shell had run the command inside the poster's name.
  EXPECT_FALSE(fs::exists(start.path() / "PLANTED"));

  const ProgramResult listed = Admin(start.path(), {"waiting"});
  EXPECT_EQ(0, listed.exitStatus);
  EXPECT_NE(std::string::npos, listed.standardOutput.find("  " + planted +
                                                          "  1 line  Held news  (awaits your "
                                                          "approval)\n"))
      << listed.standardOutput;
  // Posting runs pass them over.
  const ProgramResult passed = Admin(start.path(), {"waiting", "post"});
  EXPECT_EQ("posted 0\n", passed.standardOutput);
  EXPECT_EQ(2u, TempDirListing(room).size());
  // Naming the entry does not get round the hold: `post` refuses it with status 1, and only
  // `approve` lets it through.
  const ProgramResult one = Admin(start.path(), {"waiting", "post", entries[0]});
  EXPECT_EQ(1, one.exitStatus);
  EXPECT_NE(std::string::npos, one.standardError.find("awaits your approval"));

  // Saved days ago: approved today, it is posted dated the day it was saved.
  const fs::path info = room / entries[0] / "WAITING.INF";
  // Reorders the date to month-day-year: 2026-01-05 becomes 01-05-2026.
  const std::string today =
      saved.substr(5, 2) + "-" + saved.substr(8, 2) + "-" + saved.substr(0, 4);
  // The entry holds the date in two forms, the time stamp and the /DATED argument, and both are
  // changed so that they agree. The bulletin check below looks for 12-30-2026.
  WriteBytes(info, Replaced(Replaced(ReadBytes(info), saved.substr(0, 10), "2026-12-30"),
                            "/DATED(" + today + ")", "/DATED(12-30-2026)"));
  const ProgramResult approved = Admin(start.path(), {"waiting", "approve", entries[0]});
  EXPECT_EQ(0, approved.exitStatus) << approved.standardOutput << approved.standardError;
  EXPECT_NE(std::string::npos, approved.standardOutput.find("approved and posted " + entries[0]));
  // The first approval took the entry out of the room, so a second one finds nothing and cannot
  // post the article twice.
  const ProgramResult again = Admin(start.path(), {"waiting", "approve", entries[0]});
  EXPECT_EQ(1, again.exitStatus);
  EXPECT_NE(std::string::npos, again.standardError.find("no waiting article " + entries[0]));

  const ProgramResult checked = Admin(start.path(), {"check"});
  EXPECT_NE(std::string::npos,
            checked.standardOutput.find("1 article awaits your approval in TXT/NEWS.WAIT/"))
      << checked.standardOutput;
  const ProgramResult dropped = Admin(start.path(), {"waiting", "drop", entries[1]});
  EXPECT_EQ("dropped " + entries[1] + "\n", dropped.standardOutput);
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(room));
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = ReadBytes(start.path() / "TXT" / name);
    // An exact count, not mere presence, also catches an article posted twice.
    EXPECT_EQ(1u, Count(bulletin, "Held news"));
    EXPECT_EQ(1u, Count(bulletin, "Posted by " + planted + " on 12-30-2026"));
    EXPECT_EQ(0u, Count(bulletin, "Refused news"));
  }
  // A new board's first bulletins keep backups from the start.
  EXPECT_EQ("keep 10\r\n", ReadBytes(start.path() / "TXT" / "NEWS.BAK"));
  // The sysop heard once of each article: approving tells nothing more.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Two lines are already there, so this returns at once with all of them; a third, given time by
  // the pause above, would make the size 3.
  EXPECT_EQ(2u, CallsWhenThere(start.path() / "CALLS", 2).size());
}

// Hold is also a rule of the board, so a machine whose settings say
// nothing of it holds the article all the same.
TEST(HoldMode, ABoardWhoseRulesHoldHoldsOnAMachineWhoseSettingsAreSilent) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  WriteBytes(start.path() / "TXT" / "NEWS.RULES", "hold = on\r\n");
  const fs::path silent = start.path() / "silent.conf";
  // The settings file exists but sets only an unrelated key, and no --hold is passed, so the hold
  // can come only from NEWS.RULES.
  WriteBytes(silent, "machines = one\n");
  PostHeld(start.path(), "Ann Lee", "Held news\rFor the sysop.\r/S\r", {}, silent);
  EXPECT_FALSE(fs::exists(start.path() / "TXT" / "NEWS.ANS"));
  const ProgramResult listed = Admin(start.path(), {"waiting"});
  EXPECT_NE(std::string::npos, listed.standardOutput.find("Held news  (awaits your approval)\n"))
      << listed.standardOutput;
}

TEST(HoldMode, RefusesAPostWhoseSettingsCannotServeBeforeTheCallerTypes) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  WriteBytes(start.path() / "DOOR32.SYS", Door32Sys("Ann Lee", "X"));
  struct Case {
    const char* settings;
    const char* logged;
  };
  const Case cases[] = {
      {"hold = maybe\n", "hold is maybe, which is neither on nor off"},
      {"notify = notify.sh\n", "notify names its program notify.sh without its full path"},
      {"notify = /bin/true \"open\n", "notify holds a double quote that is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteBytes(start.path() / "c.conf", c.settings);
    // RunProgram is given no environment here, so the variable is set in the test's own process
    // for the child to inherit, and only for this pass.
    const ScopedEnvironment settings("CORVANTO_CONFIG", (start.path() / "c.conf").string());
    const ProgramResult run =
        RunProgram(kPost, start.path(), {"--charset", "cp437", "5", "/TXTFILES(TXT)"},
                   StandardInput::NullDevice, StandardError::Collected);
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_NE(std::string::npos, run.standardError.find(c.logged)) << run.standardError;
    // Without the subject prompt in the output, the refusal came before the caller could type
    // anything.
    EXPECT_EQ(std::string::npos, run.standardOutput.find("Subject: "));
  }
}

TEST(HoldMode, APostedArticleIsToldAndANotifyCommandThatFailsIsLogged) {
  struct Case {
    const char* command;
    const char* logged;
  };
  // One command that runs and fails, one that cannot start, and one whose quoted "exit 7" must
  // reach sh as a single argument to give status 7.
  const Case cases[] = {
      {"/bin/false", "ended with status 1"},
      {"/nonexistent/tell-sysop", "could not be started"},
      {"/bin/sh -c \"exit 7\"", "ended with status 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A new board for each case, so no log line or bulletin from an earlier case can satisfy this
    // one.
    TempDir start;
    fs::create_directories(start.path() / "TXT");
    WriteBytes(start.path() / "DOOR32.SYS", Door32Sys("Ann Lee", "X"));
    WriteBytes(start.path() / "c.conf", std::string("notify = ") + c.command + "\n");
    const fs::path log = start.path() / "post.log";
    CallerOnTerminal caller(
        kPost, {"--log", log.string(), "--charset", "cp437", "5", "/TXTFILES(TXT)"}, start.path(),
        {{"CORVANTO_CONFIG", (start.path() / "c.conf").string()}});
    ASSERT_TRUE(caller.WaitForText("Subject: ", 10));
    caller.Type("Plain news\rA line.\r/S\r");
    // Posted at once, and the caller is not kept for the command.
    EXPECT_EQ(0, caller.ExitWithin(30)) << caller.output();
    std::string logged;
    // The command's result may be logged after the caller's run has ended, so the log is read
    // again every 100 ms, for 10 seconds at most.
    for (int step = 0; step < 100 && logged.find(c.logged) == std::string::npos; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      logged = ReadBytes(log);
    }
    EXPECT_NE(std::string::npos, logged.find("(posted)")) << logged;
    EXPECT_NE(std::string::npos, logged.find(c.logged)) << logged;
  }
}

}  // namespace
}  // namespace corvanto
