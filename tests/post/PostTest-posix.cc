// corvanto-post as a host runs it: on a pseudo-terminal with a scripted
// caller, the built door beside it (or a stand-in that keeps what it was
// handed), in a start directory of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "post/PostRun.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kCaptureDoor = CORVANTO_CAPTURE_DOOR;
// Each \r is the Enter key. The first line answers the subject prompt, the next two are the body,
// and /S on a line of its own saves the article and so ends the typing.
const std::string kArticleKeys = "Net meeting\rAt the library at 7.\rBring modems.\r/S\r";

// What one run of corvanto-post left to look at. `status` is its exit status, or a negative mark
// from Host::Post when a prompt never came: -3 for the name prompt, -2 for the subject prompt. A
// test that expects 0 therefore fails on a missing prompt too, and can print the screen as it
// stood.
struct Posted {
  int status;
  std::string screen;
  std::string log;  // what went to standard error
};

// A host's start directory and the temporary directory its programs get.
class Host {
 public:
  // TXT must exist before the run, since most runs name it with /TXTFILES(TXT) and a missing
  // textfiles directory is refused.
  Host() { fs::create_directories(start_.path() / "TXT"); }
  /// The same under `parent` (a place every user reaches, for the runs as
  /// another user).
  explicit Host(const fs::path& parent) : start_(parent), temp_(parent) {
    fs::create_directories(start_.path() / "TXT");
  }

  const fs::path& start() const { return start_.path(); }
  const fs::path& temp() const { return temp_.path(); }

  // `name` is relative to the start directory and may hold directories of its own, which are made
  // first: "drop/node1/DOOR32.SYS" makes drop and drop/node1.
  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((start() / name).parent_path());
    WriteBytes(start() / name, bytes);
  }

  // Points TMPDIR at this host's own temporary directory, so that a test can tell what a run left
  // there by listing temp(). Variables given in `more` are kept beside it.
  CallerOnTerminal::Environment Environment(CallerOnTerminal::Environment more = {}) const {
    more.emplace_back("TMPDIR", temp().string());
    return more;
  }

  // Starts corvanto-post, waits for the subject prompt, types `keys` and
  // waits for the end. A caller whom no drop file names gives `name` first.
  Posted Post(const std::vector<std::string>& arguments, const std::string& keys,
              CallerOnTerminal::Environment more = {}, const std::string& name = "") const {
    // The program starts in the start directory, so the relative paths in the arguments and in the
    // tests mean the same files.
    CallerOnTerminal caller(kPost, arguments, start(), Environment(std::move(more)));
    // The name prompt comes before the subject prompt and only when the name is still unknown. A
    // test that gives `name` thus also requires the prompt: without it the run counts as -3 after
    // 10 seconds.
    if (!name.empty()) {
      if (!caller.WaitForText("Your name: ", 10))
        return {-3, caller.output(), caller.errorOutput()};
      caller.Type(name + "\r");
    }
    // Nothing is typed before the prompt is on the screen, so the keys cannot be taken as the
    // answer to something else.
    if (!caller.WaitForText("Subject: ", 10)) return {-2, caller.output(), caller.errorOutput()};
    caller.Type(keys);
    // The 30 seconds cover the door's run as well as the typing, because corvanto-post ends only
    // after the door has been dealt with.
    const int status = caller.ExitWithin(30);
    return {status, caller.output(), caller.errorOutput()};
  }

  // Reads the .ASC bulletin in TXT, so it serves only runs that were given /TXTFILES(TXT). Without
  // that switch the bulletins stand in the start directory itself.
  std::string Bulletin() const { return ReadBytes(start() / "TXT" / "NEWS.ASC"); }

 private:
  TempDir start_;
  TempDir temp_;
};

// The comparison is exact, upper and lower case included. An empty `part` is found in every text,
// so a check with one proves nothing; tables with empty expectations have to test for them first.
bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Today's local date, MM-DD-YYYY, from the system's clock.
std::string Today() {
  // The text takes ten characters and the closing null, 11 of the 16 bytes. Local time matters
  // here, as the date is compared with the one the program puts on the door's command line.
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
  return text;
}

// Runs a whole posting for each kind of drop file and looks for the expected name in the bulletin.
// Each row gets a fresh Host, so no row can find the file of the row before it.
TEST(Post, EachHostsDropFileGivesTheRightPoster) {
  struct Case {
    const char* name;
    // An empty string means that no drop file is written, and the steps that write and compare it
    // are passed over.
    const char* file;  // where the host writes it, under the start directory
    std::string bytes;
    std::vector<std::string> options;
    const char* poster;
    // Rows that leave this out get "", and Host::Post then waits for no name prompt.
    const char* typedName = "";  // the name the caller is asked for, when no host gives one
  };
  // Rows with empty options leave the program to find the file in the start directory by itself.
  // The last character of a DORINFO name goes with the node and differs between hosts: for node 10
  // the ENiGMA row has DORINFO0.DEF and the Synchronet row DORINFOA.DEF. A handle sent as SPARKY
  // is expected as Sparky, and a typed "  Ann Lee " without its outer blanks.
  const Case cases[] = {
      {"DOOR32.SYS, real name",
       "drop/node1/DOOR32.SYS",
       Door32Sys(),
       {"--dropfile", "drop/node1/DOOR32.SYS"},
       "John Smith"},
      {"DOOR32.SYS, handle",
       "drop/node1/DOOR32.SYS",
       Door32Sys(),
       {"--dropfile", "drop/node1/DOOR32.SYS", "--poster", "handle"},
       "Sparky"},
      {"DOOR32.SYS without a real name",
       "drop/node1/DOOR32.SYS",
       Door32Sys("", "SPARKY"),
       {"--dropfile", "drop/node1/DOOR32.SYS"},
       "Sparky"},
      {"door32.sys, LF alone, in the start directory",
       "door32.sys",
       Door32Sys("John Smith", "SPARKY", "\n"),
       {},
       "John Smith"},
      {"ENiGMA's DORINFO1.DEF",
       "drop/node1/DORINFO1.DEF",
       EnigmaDorInfo(),
       {"--dropfile", "drop/node1/DORINFO1.DEF"},
       "John"},
      {"ENiGMA's DORINFO1.DEF in the start directory", "DORINFO1.DEF", EnigmaDorInfo(), {}, "John"},
      {"ENiGMA, node 10", "DORINFO0.DEF", EnigmaDorInfo(), {}, "John"},
      {"ENiGMA, node 11", "DORINFOa.DEF", EnigmaDorInfo(), {}, "John"},
      {"Synchronet, native door, LF alone",
       "node1/DORINFO1.DEF",
       SynchronetDorInfo("\n"),
       {"--dropfile", "node1/DORINFO1.DEF"},
       "John Smith"},
      {"Synchronet, in the start directory",
       "DORINFO1.DEF",
       SynchronetDorInfo("\r\n"),
       {},
       "John Smith"},
      {"Synchronet, node 2", "DORINFO2.DEF", SynchronetDorInfo("\r\n"), {}, "John Smith"},
      {"Synchronet, node 10", "DORINFOA.DEF", SynchronetDorInfo("\n"), {}, "John Smith"},
      {"Synchronet, lower-case name", "dorinfo1.def", SynchronetDorInfo("\n"), {}, "John Smith"},
      {"WWIV, alias mode",
       "e/1/temp/dorinfo1.def",
       WwivAliasDorInfo(),
       {"--dropfile", "e/1/temp/dorinfo1.def"},
       "John Smith"},
      {"WWIV before 5.4, LF alone",
       "e/1/temp/dorinfo1.def",
       WwivRealNameDorInfo("\n"),
       {"--dropfile", "e/1/temp/dorinfo1.def"},
       "John Smith"},
      {"Magicka",
       "node1/dorinfo1.def",
       MagickaDorInfo(),
       {"--dropfile", "node1/dorinfo1.def"},
       "John Smith"},
      {"Envy",
       "tmp/1/dorinfo1.def",
       EnvyDorInfo(),
       {"--dropfile", "tmp/1/dorinfo1.def"},
       "John Smith"},
      {"DOOR.SYS", "DOOR.SYS", DoorSys(), {}, "John Smith"},
      {"DOOR.SYS, handle, LF alone",
       "node1/door.sys",
       DoorSys("\n"),
       {"--dropfile", "node1/door.sys", "--poster", "handle"},
       "Sparky"},
      {"CHAIN.TXT", "CHAIN.TXT", ChainTxt(), {}, "John Smith"},
      {"CHAIN.TXT, handle",
       "temp/chain.txt",
       ChainTxt("\n"),
       {"--dropfile", "temp/chain.txt", "--poster", "handle"},
       "Sparky"},
      {"--dropfile naming the node directory",
       "node1/DOOR32.SYS",
       Door32Sys(),
       {"--dropfile", "node1"},
       "John Smith"},
      {"--dropfile in another case",
       "node1/door32.sys",
       Door32Sys(),
       {"--dropfile", "node1/DOOR32.SYS"},
       "John Smith"},
      {"no drop file: the caller gives the name", "", "", {}, "Ann Lee", "Ann Lee"},
      {"empty name lines: the caller gives the name",
       "DOOR32.SYS",
       Door32Sys("", " "),
       {},
       "Ann Lee",
       "  Ann Lee "},
      {"--ask-name passes the drop file by",
       "DOOR32.SYS",
       Door32Sys(),
       {"--ask-name"},
       "Ann Lee",
       "Ann Lee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    if (*c.file) host.Write(c.file, c.bytes);
    // Taken after the drop file is written and before the run. The listing names only what stands
    // directly in the directory, so the bulletins the run adds inside TXT do not change it, while
    // any file left beside the drop file does.
    const std::vector<std::string> before = TempDirListing(host.start());
    // The drop file is the matter here, not the caller's character set: no
    // cursor-report wait for each row.
    std::vector<std::string> arguments = c.options;
    // The row's options come first; after them stand corvanto-post's own --charset and the door's
    // arguments, the retain count 5 and the textfiles switch.
    arguments.insert(arguments.end(), {"--charset", "cp437", "5", "/TXTFILES(TXT)"});

    const Posted posted = host.Post(arguments, kArticleKeys, {}, c.typedName);

    // A failed ASSERT leaves the whole test, so the rows after it do not run. The checks below
    // would only read a bulletin that may not exist.
    ASSERT_EQ(0, posted.status) << posted.screen;
    const std::string bulletin = host.Bulletin();
    // The " on " after the name fixes where the name ends: a row that expects John fails on
    // "Posted by John Smith on ", which a search for "Posted by John" would let through.
    EXPECT_TRUE(Holds(bulletin, "Posted by " + std::string(c.poster) + " on ")) << bulletin;
    EXPECT_TRUE(Holds(bulletin, "Net meeting"));
    EXPECT_TRUE(Holds(bulletin, "At the library at 7."));
    // What it wrote is gone; the host's files are as the host left them.
    EXPECT_EQ(before, TempDirListing(host.start()));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
    if (*c.file) {
      EXPECT_EQ(c.bytes, ReadBytes(host.start() / c.file));
    }
  }
}

// The only door argument is the retain count 3, with no /TXTFILES, so both bulletins are looked
// for in the start directory and not in TXT.
TEST(Post, WithoutTextfilesSwitchTheBulletinsStandInTheStartDirectory) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  const Posted posted = host.Post({"--dropfile", "drop/DOOR32.SYS", "3"}, kArticleKeys);
  ASSERT_EQ(0, posted.status) << posted.screen;
  EXPECT_TRUE(Holds(ReadBytes(host.start() / "NEWS.ANS"), "Posted by John Smith on "));
  EXPECT_TRUE(Holds(ReadBytes(host.start() / "NEWS.ASC"), "Net meeting"));
  // The caller reads one plain line; the door's status row is the sysop's.
  EXPECT_TRUE(Holds(posted.screen,
                    "Posting the article...\r\n\r\n"
                    "Done. The article is posted: the news bulletins show it now.\r\n"))
      << posted.screen;
  // These two words belong to the door's status row. Checking them on the screen and the whole row
  // in the log shows that the door's output was turned aside and not just copied; the "Retain 3"
  // there is the 3 from the command line.
  EXPECT_FALSE(Holds(posted.screen, "Writing_Ansi"));
  EXPECT_FALSE(Holds(posted.screen, "Retain"));
  EXPECT_TRUE(Holds(posted.log, ": Retain 3 Reading Writing_Ansi Writing_AscII Done\n"))
      << posted.log;
}

// A hang-up comes after the caller typed, with an idle limit far off, so
// only the hang-up itself can end the run in time.
TEST(Post, NothingIsPostedWhenTheCallerDoesNotSave) {
  struct Case {
    const char* name;
    std::string keys;
    // True when the test closes the line after the keys instead of leaving the program to end by
    // itself.
    bool hangUp;
    // The value for --idle, in seconds, as text. It also shows in the messages: "1" gives "No key
    // for 1 second".
    const char* idle;
    const char* message;  // "" when nobody is left to read it
    const char* logLine;
  };
  // In the "no subject twice" row the first answer is empty and the second is two blanks; both
  // count as no subject, and the second ends the run. The idle row stops in the middle of a word
  // without Enter, so nothing but the limit of one second can end it.
  const Case cases[] = {
      {"/A", "Net meeting\rAt the library.\r/A\r", false, "1", "Cancelled: nothing was posted.\r\n",
       "the caller cancelled the article (/A): nothing was posted\n"},
      {"/A at the subject", "/A\r", false, "1", "Cancelled: nothing was posted.\r\n",
       "the caller cancelled the article (/A): nothing was posted\n"},
      {"no subject twice", "\r  \r", false, "1", "No subject: nothing was posted.\r\n",
       "the caller gave no subject: nothing was posted\n"},
      {"idle", "Net meeting\rAt the lib", false, "1",
       "No key for 1 second: nothing was posted.\r\n", "no key for 1 second: nothing was posted\n"},
      {"hang-up mid-article", "Net meeting\rAt the library.\rBring mo", true, "600", "",
       "the caller hung up: nothing was posted\n"},
      {"hang-up at the subject", "Net mee", true, "600", "",
       "the caller hung up: nothing was posted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.Write("drop/DOOR32.SYS", Door32Sys());
    // Earlier bulletins are put in place so that a posting would show as changed bytes, not only
    // as a new file.
    host.Write("TXT/NEWS.ANS", "earlier ANSI news\r\n");
    host.Write("TXT/NEWS.ASC", "earlier news\r\n");
    // Two listings are kept because two different results are expected: TXT gains the lock file,
    // the start directory gains nothing.
    const std::vector<std::string> before = TempDirListing(host.start() / "TXT");
    const std::vector<std::string> startBefore = TempDirListing(host.start());

    // This terminal answers no probe of the character set: cp437, named,
    // is what the probe would settle on, without its wait.
    CallerOnTerminal caller(kPost,
                            {"--charset", "cp437", "--dropfile", "drop/DOOR32.SYS", "--idle",
                             c.idle, "5", "/TXTFILES(TXT)"},
                            host.start(), host.Environment());
    ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
    caller.Type(c.keys);
    // Waits for the echo of what follows the last Enter. For "Net meeting\rAt the library.\rBring
    // mo" that is "Bring mo". For "Net mee", which has no Enter, rfind gives npos, and npos + 1
    // wraps round to 0, so the whole string is waited for.
    if (c.hangUp) {
      // Every key echoed: all of them were read before the line closes.
      ASSERT_TRUE(caller.WaitForText(c.keys.substr(c.keys.rfind('\r') + 1), 5)) << caller.output();
      caller.HangUp();
    }
    // Ending without a posting is an ordinary end when the caller chose it, fell silent or hung
    // up: the exit status stays 0 in every row.
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    if (*c.message) {
      EXPECT_TRUE(Holds(caller.output(), c.message)) << caller.output();
    }
    if (*c.logLine) {
      // The "]: " ties the text to the end of the log line's prefix, so the reason must be the
      // first thing said after it.
      EXPECT_TRUE(Holds(caller.errorOutput(), std::string("]: ") + c.logLine))
          << caller.errorOutput();
    }
    // The screen says "Posting the article..." once an article goes to the door. Its absence shows
    // that the run ended before that step.
    EXPECT_FALSE(Holds(caller.output(), "Posting"));
    EXPECT_EQ("earlier ANSI news\r\n", ReadBytes(host.start() / "TXT" / "NEWS.ANS"));
    EXPECT_EQ("earlier news\r\n", ReadBytes(host.start() / "TXT" / "NEWS.ASC"));
    // Only the lock that the check before the first prompt made or tried.
    std::vector<std::string> withLock = before;
    // The lists are compared in order, so the lock's name goes at the end, after NEWS.ANS and
    // NEWS.ASC.
    withLock.push_back("NEWS.LCK");
    EXPECT_EQ(withLock, TempDirListing(host.start() / "TXT"));
    EXPECT_EQ(startBefore, TempDirListing(host.start()));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
  }
}

// The idle limit is the wait for each key, not for the whole article: keys
// that come a second apart go on past three seconds in all.
TEST(Post, EachKeyBeforeTheIdleLimitIsTaken) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  CallerOnTerminal caller(kPost,
                          {"--dropfile", "drop/DOOR32.SYS", "--idle", "3", "5", "/TXTFILES(TXT)"},
                          host.start(), host.Environment());
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
  // Four waits of one second make about four seconds in all, past the limit of 3, while no single
  // gap comes near it. The pieces break inside a line and before an Enter, so the limit is tried
  // at the subject and in the body alike.
  for (const char* keys : {"Slow", " news", "\rTyped", " slowly.\r"}) {
    // This text is not expected on the screen, so the wait runs its full second and its result is
    // not used.
    caller.WaitForText("\x01never", 1);  // a second between the keys
    caller.Type(keys);
  }
  caller.Type("/S\r");
  EXPECT_EQ(0, caller.ExitWithin(20)) << caller.output();
  EXPECT_TRUE(Holds(host.Bulletin(), "Slow news")) << caller.output();
  EXPECT_TRUE(Holds(host.Bulletin(), "Typed slowly."));
}

// In telnet mode a typed FFh arrives as IAC IAC and is echoed as IAC IAC,
// which the client shows as the one byte; the greeting's commands stay as
// they are.
TEST(Post, TelnetModeDoublesFFhInWhatItSends) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  CallerOnTerminal caller(kPost,
                          {"--telnet", "--dropfile", "drop/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
                          host.start(), host.Environment());
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
  // The greeting comes first, then the probe for a UTF-8 screen.
  EXPECT_EQ(0u, caller.output().find(
                    "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F\r\xC3\xA9\x1B[6n"));
  // The literal is split before the b because b is a hex digit: written together, the compiler
  // would read it as part of the \xFF escape. The two FFh bytes are one typed character on the
  // wire.
  caller.Type(
      "a\xFF\xFF"
      "b\r");
  // The echo must carry the pair again. A single FFh would be taken by a telnet client as the
  // start of a command, and the b after it would be lost from the text.
  EXPECT_TRUE(
      caller.WaitForText("a\xFF\xFF"
                         "b\r\n",
                         5))
      << caller.output();
  // The echo is all this test needs, so the article is cancelled and no door runs.
  caller.Type("/A\r");
  EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
}

// A caller who stops reading fills the connection; the writes wait no
// longer than the idle limit, and the caller is dropped as after a hang-up.
TEST(Post, ACallerWhoStopsReadingIsDroppedAtTheIdleLimit) {
  // Uses a bare socket pair instead of the terminal helper, because the test needs a far end that
  // sends and never reads.
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  // Small buffers are asked for at both ends of the program's output, so that a few kilobytes of
  // unread echo are enough to block its writes.
  const int small = 4096;
  ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // putenv keeps the pointer it is given and makes no copy, so this string has to live until the
  // child has called execv.
  const std::string tempDir = "TMPDIR=" + host.temp().string();
  // The log stands beside the temporary directory, not in it: the last check expects that
  // directory to be empty. For the same reason the test removes the log itself.
  const std::string errorLog =
      (host.temp().parent_path() / (host.temp().filename().string() + ".log")).string();
  std::vector<std::string> argv{kPost, "--dropfile", "drop/DOOR32.SYS", "--idle",
                                "2",   "5",          "/TXTFILES(TXT)"};
  // The pointers lead into the strings of `argv`, which must not change or grow from here on.
  // execv needs the null pointer as the end of the list.
  std::vector<char*> raw;
  for (std::string& word : argv) raw.push_back(word.data());
  raw.push_back(nullptr);
  const pid_t child = ::fork();
  // The child takes one end of the pair as its standard input and output and the log as standard
  // error. It leaves by _exit when a step fails, so the test program's own exit handlers and
  // unwritten output are not run a second time in the child.
  if (child == 0) {
    ::dup2(pair[1], 0);
    ::dup2(pair[1], 1);
    const int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, 2);
    ::close(pair[0]);
    ::close(pair[1]);
    ::putenv(const_cast<char*>(tempDir.c_str()));
    // 126 and 127 mark a start that failed. Either one fails the check for exit status 0 further
    // down, so a program that never ran cannot pass for one that dropped its caller.
    if (::chdir(host.start().c_str()) != 0) ::_exit(126);
    ::execv(kPost.c_str(), raw.data());
    ::_exit(127);
  }
  ::close(pair[1]);
  // Keys whose echo (a bell for each key past the subject's limit) fills
  // the connection, which is never read; sent as far as it takes them.
  const std::string keys(200000, 'x');
  // Sends without blocking and carries on from wherever the last send stopped, since a send may
  // take only part of the bytes. Not all 200,000 have to go out: once the program is stuck writing
  // its echo it reads no more, and this direction fills too.
  for (std::size_t sent = 0; sent < keys.size();) {
    const ssize_t got = ::send(pair[0], keys.data() + sent, keys.size() - sent, MSG_DONTWAIT);
    if (got > 0) {
      sent += static_cast<std::size_t>(got);
      continue;
    }
    // EAGAIN means only that there is no room at the moment. The loop waits up to half a second
    // for some, and ends when none appears or when the send failed for another reason.
    if (got < 0 && errno == EAGAIN) {
      pollfd ready{pair[0], POLLOUT, 0};
      if (::poll(&ready, 1, 500) > 0) continue;
    }
    break;  // the program stopped reading or is gone
  }
  int status = -1;
  // Waits at most 300 times 50 milliseconds, 15 seconds, which is well past the idle limit of 2.
  // waitpid gives 0 while the child runs; any other result ends the loop, with `status` filled in
  // if the child was collected.
  for (int wait = 0; wait < 300 && ::waitpid(child, &status, WNOHANG) == 0; ++wait) {
    ::usleep(50'000);
  }
  // If the loop has already collected the child, this call fails with -1 and leaves `status`
  // alone. It gives 0 only for a child still running, which is then killed and collected so that
  // no process outlives the test.
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "still writing to a caller who does not read";
  }
  ::close(pair[0]);
  // WIFEXITED comes first because WEXITSTATUS means something only for a normal end, not for one
  // by a signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string logged = ReadBytes(errorLog);
  fs::remove(errorLog);
  EXPECT_TRUE(Holds(logged,
                    "the caller took nothing for 2 seconds (a stalled line): nothing was "
                    "posted"))
      << logged;
  EXPECT_FALSE(fs::exists(host.start() / "TXT" / "NEWS.ANS"));
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
}

TEST(Post, TwoCallersPostingAtOnceBothLand) {
  Host host;
  host.Write("node1/DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
  host.Write("node2/DOOR32.SYS", Door32Sys("Bob Ray", "BOB"));
  CallerOnTerminal first(kPost, {"--dropfile", "node1/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
                         host.start(), host.Environment());
  CallerOnTerminal second(kPost, {"--dropfile", "node2/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
                          host.start(), host.Environment());
  // Both runs stand at their subject prompts before either caller types, so they overlap from the
  // beginning.
  ASSERT_TRUE(first.WaitForText("Subject: ", 10));
  ASSERT_TRUE(second.WaitForText("Subject: ", 10));
  first.Type("From node one\rHello.\r");
  second.Type("From node two\rHello too.\r");
  // " 2: " is the prompt for the second body line, so it shows that the subject and first line
  // were taken. Both articles then lack only /S, and the two saves follow each other closely.
  ASSERT_TRUE(first.WaitForText(" 2: ", 10));
  ASSERT_TRUE(second.WaitForText(" 2: ", 10));
  first.Type("/S\r");
  second.Type("/S\r");
  EXPECT_EQ(0, first.ExitWithin(40)) << first.output();
  EXPECT_EQ(0, second.ExitWithin(40)) << second.output();
  const std::string bulletin = host.Bulletin();
  // Looks for both articles and both names without regard to order, as either run may reach the
  // bulletin first.
  for (const char* part :
       {"From node one", "Posted by Ann Lee on ", "From node two", "Posted by Bob Ray on "}) {
    EXPECT_TRUE(Holds(bulletin, part)) << part << "\n" << bulletin;
  }
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
}

// The stand-in door keeps what it was handed in `captured`.
struct Captured {
  // A directory of its own for each Captured object, so the files of one run are not mistaken for
  // those of another.
  TempDir directory;
  std::string Read(const std::string& name) const { return directory.Read(name); }
  CallerOnTerminal::Environment Environment(const std::string& status = "0") const {
    return {{"CORVANTO_CAPTURE", directory.path().string()}, {"CORVANTO_CAPTURE_STATUS", status}};
  }
};

TEST(Post, TheAnswerFileHoldsWhatTheCallerMeantOverTheWire) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  Captured captured;
  // A body line holds 66 characters. Sixty, a blank and the 7 letters of "wrapped" make 68, so the
  // word moves to the next line whole. The 70 letters s further down have no blank to break at and
  // are cut into 66 and 4.
  const std::string sixty(60, 'x');
  // The x is taken back by the backspace, and the arrow key and 01h leave nothing, so the subject
  // is "Net meeting". "Tab" ends at column 3 and the tab fills up to 8 with five blanks. DEL
  // removes the last e of "escape", which is typed again. The \r\n after it counts as one Enter:
  // no empty line follows in the answer file.
  const std::string keys = std::string("Net meex\bting\x1B[D\x01\r") +  // backspace, arrow, 01h
                           sixty + " wrapped\r" +                       // a word moves down
                           "Tab\there, \x1B[1;5Cescape\x7F"
                           "e\r\n" +  // tab to the stop at 8, ESC sequence, DEL
                           std::string(70, 's') +
                           "\r" +  // no blank: a hard break
                           "/S\r";
  // Taken before the run and again after it. If the two differ, the program may have used either
  // day, so the test is skipped instead of failing at midnight.
  const std::string today = Today();
  const Posted posted =
      host.Post({"--dropfile", "drop/DOOR32.SYS", "--door", kCaptureDoor, "5", "/TXTFILES(TXT)"},
                keys, captured.Environment());
  ASSERT_EQ(0, posted.status) << posted.screen;
  if (Today() != today) GTEST_SKIP() << "the run crossed midnight";
  EXPECT_EQ(Lines({"Net meeting", sixty, "wrapped", "Tab     here, escape", std::string(66, 's'),
                   "ssss"}),
            captured.Read("ASW"));
  EXPECT_EQ(Lines({"CORVANTO-POST", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0", "John", "Smith", "",
                   "1", "0", "60"}),
            captured.Read("DEF"));
  // The door ran inside the article's entry in the waiting room beside the
  // bulletins, from where the textfiles directory is two levels up, with
  // the day the article was saved.
  EXPECT_EQ("5 /TXTFILES(..\\..\\) /KEEPCASE /DATED(" + today + ")", captured.Read("TAIL"));
  // The entry itself is gone once the article is posted, so its parent, which remains, is
  // compared. fs::equivalent asks whether both paths lead to the same directory, however each is
  // spelled.
  EXPECT_TRUE(fs::equivalent(fs::path(captured.Read("CWD")).parent_path(),
                             host.start() / "TXT" / "NEWS.WAIT"));
  EXPECT_EQ("CORVANTO.ASW\nDORINFO1.DEF\nPOSTING.LCK\nWAITING.INF\n", captured.Read("LISTING"));
  // A posted article leaves no entry behind; one that stays here would be posted again by a later
  // run.
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.start() / "TXT" / "NEWS.WAIT"));
  EXPECT_EQ((std::vector<std::string>{"TXT", "drop"}), TempDirListing(host.start()));
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
}

TEST(Post, TheNodeDirectoryKeepsTheHostsFilesByteForByte) {
  struct Case {
    const char* name;
    std::string hostFile;
    std::string bytes;
  };
  // Each row puts a file into the start directory under a name that a run might write or take for
  // its own. The last one differs from the door's CORVANTO.ASW only in case.
  const Case cases[] = {
      {"DOOR32.SYS alone", "DOOR32.SYS", Door32Sys()},
      {"a DORINFO1.DEF that names the caller", "DORINFO1.DEF", SynchronetDorInfo("\n")},
      {"an answer file of the host's", "corvanto.asw", "the host's own\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.Write("DOOR32.SYS", Door32Sys());
    // DOOR32.SYS is written in every row, so the caller is John Smith throughout. In the first row
    // this second write puts down the same bytes again.
    host.Write(c.hostFile, c.bytes);
    const std::vector<std::string> before = TempDirListing(host.start());
    Captured captured;
    const Posted posted = host.Post({"--door", kCaptureDoor, "5", "/TXTFILES(TXT)"}, kArticleKeys,
                                    captured.Environment());
    ASSERT_EQ(0, posted.status) << posted.screen;
    // The door gets a DORINFO1.DEF written for it even in the row where the host has one of that
    // name, and the host's own is compared byte for byte below.
    EXPECT_EQ(DorInfoFor("John Smith"), captured.Read("DEF"));
    EXPECT_TRUE(Holds(captured.Read("ASW"), "Net meeting"));
    EXPECT_EQ(c.bytes, ReadBytes(host.start() / c.hostFile));
    EXPECT_EQ(before, TempDirListing(host.start()));
  }
}

TEST(Post, AStalePairOfItsOwnGivesWayToTheHostsFreshDropFile) {
  Host host;
  // What an older corvanto-post, stopped while its door waited, left.
  host.Write("DORINFO1.DEF", DorInfoFor("Ann Lee"));
  // The pair is an answer file with a DORINFO1.DEF in the program's own form beside it. The
  // DORINFO1.DEF names Ann Lee, so taking it for the host's would post under the wrong name.
  host.Write("CORVANTO.ASW", "An old article\r\nIts body.\r\n");
  host.Write("DOOR.SYS", DoorSys());
  const Posted posted = host.Post({"5", "/TXTFILES(TXT)"}, kArticleKeys);
  ASSERT_EQ(0, posted.status) << posted.screen;
  EXPECT_TRUE(Holds(host.Bulletin(), "Posted by John Smith on ")) << host.Bulletin();
  EXPECT_FALSE(Holds(host.Bulletin(), "Ann"));
  // The old pair is cleared away, while the host's DOOR.SYS stays.
  EXPECT_EQ((std::vector<std::string>{"DOOR.SYS", "TXT"}), TempDirListing(host.start()));
}

// A door that stops on a fault writes its failure message for the sysop:
// the caller reads what became of the article.
TEST(Post, ADoorThatStopsIsToldInTheLogNotOnTheCallersScreen) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  const Posted posted = host.Post(
      {"--dropfile", "drop/DOOR32.SYS", "--door", CORVANTO_FAULTY_BINARY, "5", "/TXTFILES(TXT)"},
      kArticleKeys, {{"CORVANTO_FAULTY_DOOR", "1 DiskFull"}});
  // The door's failure becomes the exit status of the run, so the host sees it although the caller
  // is told only that the article is saved.
  EXPECT_EQ(1, posted.status) << posted.screen;
  EXPECT_TRUE(Holds(posted.screen, "The article is saved and will be posted later.\r\n"));
  EXPECT_FALSE(Holds(posted.screen, "Disk full")) << posted.screen;
  EXPECT_TRUE(Holds(posted.log, "the door's output for ")) << posted.log;
  EXPECT_TRUE(Holds(posted.log, ": Disk full in module CORVANTO at address ")) << posted.log;
}

TEST(Post, AnArticleTheDoorCouldNotPostWaitsAndGoesFirstNextTime) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  Captured captured;
  const Posted failed =
      host.Post({"--dropfile", "drop/DOOR32.SYS", "--door", kCaptureDoor, "5", "/TXTFILES(TXT)"},
                kArticleKeys, captured.Environment("3"));
  EXPECT_EQ(3, failed.status) << failed.screen;
  EXPECT_TRUE(Holds(failed.screen, "The article is saved and will be posted later.\r\n"));
  const fs::path room = host.start() / "TXT" / "NEWS.WAIT";
  const std::vector<std::string> waiting = TempDirListing(room);
  ASSERT_EQ(1u, waiting.size());
  // The first 13 bytes are the subject line: 11 letters and blanks of "Net meeting" and its CR LF.
  // It shows that the entry kept is the caller's article, ready to be handed over again.
  EXPECT_EQ("Net meeting\r\n", ReadBytes(room / waiting[0] / "CORVANTO.ASW").substr(0, 13));

  // The next caller's run posts both, the waiting one first, each with the
  // real door.
  host.Write("drop/DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
  const Posted next = host.Post({"--dropfile", "drop/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
                                "Second\rThe next one.\r/S\r");
  ASSERT_EQ(0, next.status) << next.screen;
  const std::string bulletin = host.Bulletin();
  const std::size_t first = bulletin.find("Net meeting");
  const std::size_t second = bulletin.find("Second");
  ASSERT_NE(std::string::npos, first) << bulletin;
  ASSERT_NE(std::string::npos, second) << bulletin;
  // A new article goes in above the older ones, so "Second" standing higher means that it was
  // posted after the waiting one.
  EXPECT_LT(second, first);  // the newer one on top
  EXPECT_EQ(std::string::npos, bulletin.find("Net meeting", first + 1));
  // The subject stands above its poster line. Ann's name therefore belongs above "Net meeting",
  // with her own article, and John's below it.
  EXPECT_LT(bulletin.find("Posted by Ann Lee"), first);
  EXPECT_GT(bulletin.find("Posted by John Smith"), first);
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(room));
}

TEST(Post, WithNoKillTheDoorKeepsNoAnswerAndEachArticleStandsOnce) {
  Host host;
  host.Write("DOOR32.SYS", Door32Sys());
  // Two runs on the same host, because an answer file kept after the first would show only in the
  // second, as a second copy of "First".
  for (const char* keys : {"First\rOne.\r/S\r", "Second\rTwo.\r/S\r"}) {
    SCOPED_TRACE(keys);
    const Posted posted = host.Post({"5", "/NOKILL", "/TXTFILES(TXT)"}, keys);
    ASSERT_EQ(0, posted.status) << posted.screen;
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.start() / "TXT" / "NEWS.WAIT"));
  }
  const std::string bulletin = host.Bulletin();
  for (const char* subject : {"First", "Second"}) {
    SCOPED_TRACE(subject);
    // The blank after the subject keeps the search to the word as it stands in the bulletin; the
    // search then starts again one byte further on to find a second copy.
    const std::size_t at = bulletin.find(std::string(subject) + " ");
    ASSERT_NE(std::string::npos, at) << bulletin;
    EXPECT_EQ(std::string::npos, bulletin.find(std::string(subject) + " ", at + 1));
  }
}

TEST(Post, ChecksItsSetUpBeforeTheCallerTypesAWord) {
  Host host;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* output;
  };
  // Status 2 goes with a command line that corvanto-post itself cannot take, 1 with a set-up that
  // cannot post, and 0 with a request that was answered. Some rows give only the beginning of the
  // message.
  const Case cases[] = {
      {"no door",
       {"--door", "missing/corvanto", "5"},
       1,
       "\r\nNews posting is not available right now.\r\n"},
      {"--ask-name with --dropfile",
       {"--ask-name", "--dropfile", "D"},
       2,
       "corvanto-post: --ask-name and --dropfile cannot be given together (corvanto-post --help "
       "shows the options)\r\n"},
      {"an unknown option",
       {"--nodes", "5"},
       2,
       "corvanto-post: unknown option --nodes (corvanto-post --help shows the options)\r\n"},
      {"a bad poster", {"--poster", "alias"}, 2, "corvanto-post: --poster takes real or handle"},
      {"a bad idle time", {"--idle", "0"}, 2, "corvanto-post: --idle takes a number"},
      {"the version", {"--version"}, 0, "corvanto-post 1.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult run = RunProgram(kPost, host.start(), c.arguments);
    EXPECT_EQ(c.status, run.exitStatus);
    // The output must begin with the expected text, so nothing may be shown to the caller before
    // it.
    EXPECT_EQ(0u, run.standardOutput.find(c.output)) << run.standardOutput;
    EXPECT_FALSE(Holds(run.standardOutput, "Subject"));
  }
}

// Each check that fails refuses before the first prompt: the caller is
// told in one line, the log names the cause, and nothing is left behind.
// The rows that need a right withheld run as "nobody" when the tests run
// as root, on files that root owns, as a board where root once ran a tool.
TEST(Post, RefusesBeforeTheFirstPromptWhatCannotBePosted) {
  // None and the two door set-ups need no withheld right and run as whoever runs the tests. The
  // last three depend on file permissions, which do not hold root back, so under root they run as
  // another user.
  enum class Setup {
    None,
    DoorNotAProgram,
    DoorFailingItsVersion,
    ReadOnlyTextfiles,
    UnreadableBulletin,
    LockNotOpenable
  };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Setup setup;
    std::string logLine;  // part of the log line; @START@ stands for the start directory
  };
  // resize counts the "5" already there, so 19,999 times /NOKILL follow it. With a blank before
  // each that is 1 + 19,999 x 8 = 159,993 bytes; the message expected below says 160,003, since
  // the program adds ten bytes of its own.
  std::vector<std::string> manyArguments{"5"};
  manyArguments.resize(20000, "/NOKILL");
  // The files named here, such as notadoor and node/DORINFO1.DEF, are made for every row by the
  // loop below. The two rows with a path cut short give only the text after the start directory,
  // whose name is different in each run.
  const Case cases[] = {
      {"a missing door",
       {"--door", "missing/corvanto", "5"},
       Setup::None,
       "refused: the door program missing/corvanto is missing: No such file or directory"},
      {"a door that does not run",
       {"--door", "notadoor", "5"},
       Setup::DoorNotAProgram,
       "refused: the door program notadoor cannot be started"},
      {"a door that fails when asked for its version",
       {"--door", "failingdoor", "5"},
       Setup::DoorFailingItsVersion,
       "refused: the door program failingdoor does not run: asked for its version, it ended "
       "with 3"},
      {"a missing textfiles directory",
       {"5", "/TXTFILES(NOSUCH)"},
       Setup::None,
       "refused: the textfiles directory NOSUCH/ cannot be looked into: No such file or directory"},
      {"a textfiles directory cut short",
       {"--textfiles", "@START@/TX", "5"},
       Setup::None,
       "/TX/ does not exist, and it is the start of the name TXT there: the host likely cut the "
       "command line, which is "},
      {"a /TXTFILES( without its parenthesis",
       {"5", "/TXTFILES(@START@/TX"},
       Setup::None,
       "TX/ does not exist, and its /TXTFILES( has no closing parenthesis: the host likely cut "
       "the command line"},
      {"a textfiles directory this user cannot write",
       {"5", "/TXTFILES(TXT)"},
       Setup::ReadOnlyTextfiles,
       "refused: no new file can be made in the directory TXT/ of the bulletin TXT/NEWS.ANS: "
       "Permission denied"},
      {"a bulletin this user cannot read",
       {"5", "/TXTFILES(TXT)"},
       Setup::UnreadableBulletin,
       "refused: the bulletin TXT/NEWS.ASC cannot be read: Permission denied"},
      {"a lock file this user cannot open",
       {"5", "/TXTFILES(TXT)"},
       Setup::LockNotOpenable,
       "refused: the lock file TXT/NEWS.LCK cannot be opened: Permission denied"},
      {"DORINFO1.DEF of two lines",
       {"--dropfile", "node/DORINFO1.DEF", "5", "/TXTFILES(TXT)"},
       Setup::None,
       "refused: the drop file node/DORINFO1.DEF ends after line 2: its kind names the caller on "
       "lines 7 and 8"},
      {"a 40,000-byte name in DOOR32.SYS",
       {"--dropfile", "node/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
       Setup::None,
       "refused: line 6 of the drop file node/DOOR32.SYS is longer than 1024 bytes"},
      {"a drop file that is not there",
       {"--dropfile", "drop/DOOR32.SYS", "5"},
       Setup::None,
       "refused: the drop file drop/DOOR32.SYS cannot be looked at: No such file or directory"},
      {"a retain count the door cannot read",
       {"40000%", "/TXTFILES(TXT)"},
       Setup::None,
       "failed reading the command line: a number on the command line does not fit its type mark "
       "(\"Type mismatch\" at 1200:0020); refused before the first prompt, checking the door's "
       "arguments \"40000% /TXTFILES(TXT)\""},
      {"a retain count too large",
       {"1E400"},
       Setup::None,
       "a number on the command line is too large (\"Overflow\" at 1200:0010); refused before the "
       "first prompt, checking the door's arguments \"1E400\""},
      {"the door's help asked for",
       {"5", "?"},
       Setup::None,
       "ask for its help screen (HELP or ?), which posts nothing"},
      {"20,000 door arguments", manyArguments, Setup::None,
       "refused: the door's command line is 160003 bytes long; the door takes 32767 at most"},
  };
  const bool root = ::geteuid() == 0;
  // As root, the rows that run as nobody run copies of the programs from a
  // place nobody reaches, with the host's directories there too: the build
  // tree may lie in root's private home, and $TMPDIR may be private.
  const fs::path reached = PlaceEveryUserReaches();
  std::optional<TempDir> programs;
  // Both programs are copied, because a row without --door needs the door beside corvanto-post.
  // With mode 0755 every user can enter the directory. If no suitable place exists, `programs`
  // stays empty and the rows that need it are skipped with a note.
  if (root && !reached.empty()) {
    programs.emplace(reached);
    fs::permissions(programs->path(), fs::perms(0755));
    for (const char* program : {CORVANTO_POST_BINARY, CORVANTO_BINARY}) {
      fs::copy_file(program, programs->path() / fs::path(program).filename());
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool asNobody = root && c.setup != Setup::None && c.setup != Setup::DoorNotAProgram &&
                          c.setup != Setup::DoorFailingItsVersion;
    if (asNobody && !programs) {
      std::printf("skipped as root without a directory every user reaches: %s\n", c.name);
      continue;
    }
    // A new host for every row, so the rights taken away in one cannot be what another is refused
    // for.
    Host host = asNobody ? Host(reached) : Host();
    host.Write("node/DORINFO1.DEF", Lines({"Test BBS", "Sam"}));
    host.Write("node/DOOR32.SYS", Door32Sys(std::string(40000, 'J')));
    host.Write("DOOR32.SYS", Door32Sys());
    host.Write("TXT/NEWS.ANS", "earlier ANSI news\r\n");
    host.Write("TXT/NEWS.ASC", "earlier news\r\n");
    // The lock file is there from the start, so the listing of TXT is the same before and after a
    // run that only opens it, and the row about its rights has a file to act on.
    host.Write("TXT/NEWS.LCK", "");
    host.Write("notadoor", "not a program\n");
    host.Write("failingdoor", "#!/bin/sh\nexit 3\n");
    // The script needs the execute bit to be started at all and then end with 3. notadoor gets no
    // such bit and stops one step earlier, at the start.
    fs::permissions(host.start() / "failingdoor", fs::perms::owner_exec, fs::perm_options::add);
    std::vector<std::string> arguments;
    // Works on a copy of each argument, so the table keeps its marks. The 7 is the length of
    // "@START@".
    for (std::string argument : c.arguments) {
      const std::size_t at = argument.find("@START@");
      if (at != std::string::npos) argument.replace(at, 7, host.start().string());
      arguments.push_back(argument);
    }
    const fs::path txt = host.start() / "TXT";
    // An ordinary user owns these files, so taking away the write bits is enough. Under root the
    // run is by a user who is neither owner nor in the group, so the rights of the group and of
    // others decide: a lock file of mode 0644 becomes 0444 in the first case and 0600 in the
    // second.
    const auto withheld =
        root ? fs::perms::group_all | fs::perms::others_all
             : fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (c.setup == Setup::ReadOnlyTextfiles)
      fs::permissions(txt, withheld, fs::perm_options::remove);
    if (c.setup == Setup::UnreadableBulletin) {
      fs::permissions(txt / "NEWS.ASC", fs::perms::all, fs::perm_options::remove);
    }
    if (c.setup == Setup::LockNotOpenable) {
      fs::permissions(txt / "NEWS.LCK", withheld, fs::perm_options::remove);
    }
    const std::vector<std::string> before = TempDirListing(txt);
    std::string program = kPost;
    if (asNobody) {
      // Root may do all of it: the rows run as nobody, who may enter the
      // directories but owns none of the files.
      for (const fs::path& directory : {host.start(), host.temp()}) {
        // Mode 0755 lets nobody enter and read the two directories but make nothing in them. The
        // temporary directory is then opened fully, as a program may need to write there.
        fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
      }
      fs::permissions(host.temp(), fs::perms::all);
      // In the read-only row nobody may look into TXT but not add a file. In the other rows TXT is
      // open to all, so the one file with its rights withheld is the only thing that can cause the
      // refusal.
      if (c.setup == Setup::ReadOnlyTextfiles) {
        fs::permissions(txt, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
      } else {
        fs::permissions(txt, fs::perms::all);
      }
      // Goes in front of the row's own arguments, as setpriv is now the program that is started.
      // The "--" ends setpriv's options, so those after the path reach corvanto-post. Group and
      // supplementary groups are changed along with the user; otherwise rights given to root's
      // group would still apply.
      arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                           (programs->path() / "corvanto-post").string()});
      program = "/usr/bin/setpriv";
      if (!fs::exists(program)) {
        std::printf("skipped as root without setpriv: %s\n", c.name);
        continue;
      }
    }
    // With the null device as input no caller can answer, and standard error is collected apart
    // from the output, so the line for the caller and the line for the log can each be compared
    // alone.
    const ProgramResult run = RunProgram(program, host.start(), arguments,
                                         StandardInput::NullDevice, StandardError::Collected);
    EXPECT_EQ(1, run.exitStatus) << run.standardOutput << run.standardError;
    EXPECT_EQ("\r\nNews posting is not available right now.\r\n", run.standardOutput);
    EXPECT_TRUE(Holds(run.standardError, c.logLine)) << run.standardError;
    // Exactly one line end in the log: the refusal is a single line, with no second message from a
    // later step.
    EXPECT_EQ(1, std::count(run.standardError.begin(), run.standardError.end(), '\n'))
        << run.standardError;
    EXPECT_EQ(before, TempDirListing(txt));
    EXPECT_EQ("earlier news\r\n", ReadBytes(txt / "NEWS.ASC"));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
    // Without write permission on a directory an ordinary user can delete nothing in it, so TXT
    // gets its rights back before this row's Host goes out of scope.
    fs::permissions(txt, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(txt / "NEWS.ASC", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add);
  }
}

// The door's command line may be as long as the door takes it (32767
// bytes) and no longer: the caller is let in at the longest, refused one
// byte past it.
TEST(Post, TakesTheDoorsLongestCommandLineAndNoLonger) {
  Host host;
  host.Write("DOOR32.SYS", Door32Sys());
  host.Write("TXT/NEWS.ANS", "earlier ANSI news\r\n");
  host.Write("TXT/NEWS.ASC", "earlier news\r\n");
  // Only the length of the filler changes between runs, so a difference in the outcome comes from
  // the length alone.
  const auto run = [&](std::size_t filler) {
    return RunProgram(kPost, host.start(),
                      {"--dropfile", "DOOR32.SYS", "5", std::string(filler, 'A'), "/TXTFILES(TXT)"},
                      StandardInput::NullDevice, StandardError::Collected);
  };
  // What the door's command line holds besides the filler, from the
  // refusal of one far too long.
  const ProgramResult tooLong = run(40000);
  const std::string said = "the door's command line is ";
  const std::size_t at = tooLong.standardError.find(said);
  ASSERT_NE(std::string::npos, at) << tooLong.standardError;
  // stoul reads the digits after the phrase and stops at the blank before "bytes".
  const std::size_t length = std::stoul(tooLong.standardError.substr(at + said.size()));
  ASSERT_GT(length, 40000u);
  // Takes the excess over 32767 off the filler. If the refusal said 40060 bytes, the excess would
  // be 7293 and the longest filler 40000 - 7293 = 32707, leaving 60 bytes for everything else. The
  // check above makes sure the length includes the whole filler, so the unsigned subtraction
  // cannot wrap.
  const std::size_t longest = 40000 - (length - 32767);

  const ProgramResult fits = run(longest);
  // Reaching the subject prompt is the proof that the length was accepted. Nobody answers it, so
  // the exit status is not compared.
  EXPECT_FALSE(Holds(fits.standardError, "refused")) << fits.standardError;
  EXPECT_TRUE(Holds(fits.standardOutput, "Subject: ")) << fits.standardOutput;
  const ProgramResult past = run(longest + 1);
  EXPECT_EQ(1, past.exitStatus);
  EXPECT_TRUE(Holds(past.standardError,
                    "refused: the door's command line is 32768 bytes long; "
                    "the door takes 32767 at most"))
      << past.standardError;
}

// corvanto-post asks its door for the version to see whether it runs. The door must answer that
// without posting, yet still treat --version among other arguments as part of an ordinary run.
TEST(Post, TheDoorTellsItsVersionOnlyForTheWholeCommandLine) {
  TempDir node;
  const ProgramResult version = RunProgram(CORVANTO_BINARY, node.path(), {"--version"});
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ("corvanto 1.0\n", version.standardOutput);
  // One more argument changes the meaning: the door does its normal work in the empty directory,
  // ends with "Done" and shows no version.
  const ProgramResult door = RunProgram(CORVANTO_BINARY, node.path(), {"--version", "5"});
  EXPECT_EQ(0, door.exitStatus);
  EXPECT_FALSE(Holds(door.standardOutput, "corvanto 1.0"));
  EXPECT_TRUE(Holds(door.standardOutput, "Done"));
}

}  // namespace
}  // namespace corvanto
