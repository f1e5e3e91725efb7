// corvanto-post showing the news as a host shows a bulletin: on a
// pseudo-terminal and on a bare telnet socket, with a scripted caller who
// reads, presses keys and hangs up.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A board's textfiles directory with both bulletins as given.
class Board {
 public:
  Board(const std::string& ansi, const std::string& ascii) {
    fs::create_directories(root_.path() / "TXT");
    WriteBytes(root_.path() / "TXT" / "NEWS.ANS", ansi);
    WriteBytes(root_.path() / "TXT" / "NEWS.ASC", ascii);
  }
  const fs::path& root() const { return root_.path(); }

 private:
  TempDir root_;
};

// corvanto-post on one end of a socket, as inetd or systemd starts it, and
// the caller's telnet client on the other.
class CallerOnSocket {
 public:
  CallerOnSocket(const std::vector<std::string>& arguments, const fs::path& directory) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    std::vector<std::string> argv{kPost};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(pair[1], 0);
      ::dup2(pair[1], 1);
      ::close(pair[0]);
      ::close(pair[1]);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::execv(kPost.c_str(), raw.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    socket_ = pair[0];
  }
  ~CallerOnSocket() {
    HangUp();
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }

  // Reads until `text` has come or `seconds` pass with nothing new.
  bool WaitForText(const std::string& text, int seconds = 10) {
    while (!Holds(seen_, text)) {
      pollfd ready{socket_, POLLIN, 0};
      if (::poll(&ready, 1, seconds * 1000) <= 0) return false;
      char bytes[4096];
      const ssize_t got = ::read(socket_, bytes, sizeof bytes);
      if (got <= 0) return false;
      seen_.append(bytes, static_cast<std::size_t>(got));
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(static_cast<ssize_t>(keys.size()), ::write(socket_, keys.data(), keys.size()));
  }
  void HangUp() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }
  // The exit status, after reading what is left (or, with `hangUp`,
  // hanging up first).
  int Exit(bool hangUp = false) {
    if (!hangUp) WaitForText("\x01never");
    HangUp();
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& seen() const { return seen_; }

 private:
  pid_t child_ = -1;
  int socket_ = -1;
  std::string seen_;
};

const std::string kNews =
    "\x0C\x02\x1B[1;32mNews\r\n\xDA\xC4\xBF first\r\n"
    "\x1B[35mPress [Enter] to Continue: \x1B[37m\x01\x02"
    "\x0C\xB3 second\r\n\x1A\x01 never shown";

TEST(NewsReader, WaitsForAKeyWhereTheBulletinWaits) {
  Board board(kNews, "");
  CallerOnTerminal caller(kPost, {"--read", "--charset", "cp437", "--textfiles", "TXT"},
                          board.root());
  ASSERT_TRUE(caller.WaitForText("Continue: \x1B[37m", 10)) << caller.output();
  // Nothing after the wait comes until the caller presses a key.
  EXPECT_FALSE(caller.WaitForText("second", 1)) << caller.output();
  EXPECT_EQ(-1, caller.ExitWithin(0.1));
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitForText("second", 10)) << caller.output();
  EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
  const std::string& seen = caller.output();
  // Each 0Ch clears the screen; the host's own codes and what follows 1Ah
  // never reach the terminal.
  EXPECT_TRUE(Holds(seen, "\x1B[2J\x1B[H\x1B[1;32mNews\r\n\xDA\xC4\xBF first")) << seen;
  EXPECT_TRUE(Holds(seen, "\x1B[2J\x1B[H\xB3 second\r\n")) << seen;
  EXPECT_EQ(std::string::npos, seen.find_first_of(std::string("\x01\x02\x0C\x1A", 4)));
  EXPECT_FALSE(Holds(seen, "never"));
}

TEST(NewsReader, ShowsCp437OrUtf8AndTheAsciiBulletinToATerminalWithoutAnsi) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string shown;
    std::string clear;
  };
  const Case cases[] = {
      {"CP437", {"--charset", "cp437"}, "\x1B[1;32mANSI \xDA\xC4\xBF \xB0", "\x1B[2J\x1B[H"},
      {"UTF-8", {"--charset", "utf8"}, "\x1B[1;32mANSI \u250C\u2500\u2510 \u2591", "\x1B[2J\x1B[H"},
      {"ASCII", {"--ascii", "--charset", "cp437"}, "ASCII \xDA\xC4\xBF", "\x0C"},
      {"ASCII, UTF-8", {"--ascii", "--charset", "utf8"}, "ASCII \u250C\u2500\u2510", "\x0C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board("\x0C\x1B[1;32mANSI \xDA\xC4\xBF \xB0\r\n",
                "\x0C"
                "ASCII \xDA\xC4\xBF\r\n");
    std::vector<std::string> arguments{"--read", "--textfiles", "TXT"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CallerOnTerminal caller(kPost, arguments, board.root());
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    EXPECT_TRUE(Holds(caller.output(), c.clear + c.shown + "\r\n")) << caller.output();
  }
}

// Without --charset the caller's terminal tells: the cursor report after
// the probe character says whether it showed it as one character (UTF-8)
// or two (CP437).
TEST(NewsReader, ShowsTheNewsInTheSetTheCallersTerminalReported) {
  struct Case {
    const char* report;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1B[1;2R", "\u250C\u2500\u2510"},
      {"\x1B[1;3R", "\xDA\xC4\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Board board("\xDA\xC4\xBF\r\n", "");
    CallerOnTerminal caller(kPost, {"--read", "--textfiles", "TXT"}, board.root());
    ASSERT_TRUE(caller.WaitForText("\x1B[6n", 10)) << caller.output();
    caller.Type(c.report);
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    EXPECT_TRUE(Holds(caller.output(), c.shown + "\r\n")) << caller.output();
  }
}

TEST(NewsReader, OnATelnetSocketTheClientsCommandsAreNoKeyAndFFhIsDoubled) {
  Board board(
      "Before\xFF\x01Middle\x01"
      "After\r\n",
      "");
  CallerOnSocket caller({"--telnet", "--read", "--charset", "cp437", "--textfiles", "TXT"},
                        board.root());
  ASSERT_TRUE(caller.WaitForText("Before\xFF\xFF")) << caller.seen();
  EXPECT_EQ(0u, caller.seen().find("\xFF\xFB\x01"));  // the greeting first
  caller.Type("\xFF\xFD\x01\xFF\xFD\x03");            // the client's answers are no key
  EXPECT_FALSE(caller.WaitForText("Middle", 1)) << caller.seen();
  caller.Type("\r\n");  // Enter, as a telnet client sends it: one key
  ASSERT_TRUE(caller.WaitForText("Middle")) << caller.seen();
  EXPECT_FALSE(caller.WaitForText("After", 1)) << caller.seen();
  caller.Type(std::string("\r\0", 2));
  EXPECT_EQ(0, caller.Exit()) << caller.seen();
  EXPECT_TRUE(Holds(caller.seen(),
                    "Before\xFF\xFF"
                    "Middle"
                    "After\r\n"))
      << caller.seen();
}

TEST(NewsReader, AHangUpWhileItWaitsEndsTheShowing) {
  for (const bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "socket" : "terminal");
    Board board("First\x01Second\r\n", "");
    const std::vector<std::string> arguments{"--read", "--charset", "cp437", "--textfiles", "TXT"};
    if (socket) {
      CallerOnSocket caller(arguments, board.root());
      ASSERT_TRUE(caller.WaitForText("First")) << caller.seen();
      EXPECT_EQ(0, caller.Exit(true));
      EXPECT_FALSE(Holds(caller.seen(), "Second"));
    } else {
      CallerOnTerminal caller(kPost, arguments, board.root());
      ASSERT_TRUE(caller.WaitForText("First", 10)) << caller.output();
      caller.HangUp();
      EXPECT_EQ(0, caller.ExitWithin(10));
      EXPECT_FALSE(Holds(caller.output(), "Second"));
    }
  }
}

TEST(NewsReader, SStopsTheShowingUnlessTheBulletinForbidsIt) {
  const std::string longText(1 << 20, 'x');
  for (const bool noAbort : {false, true}) {
    SCOPED_TRACE(noAbort ? "with 02h" : "without 02h");
    Board board(std::string(noAbort ? "\x02" : "") + "Top\x01" + longText + "END\r\n", "");
    CallerOnTerminal caller(kPost, {"--read", "--charset", "cp437", "--textfiles", "TXT"},
                            board.root());
    ASSERT_TRUE(caller.WaitForText("Top", 10)) << caller.output();
    caller.Type("\r\nS");  // Enter that goes on, then S while the rest is shown
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    EXPECT_EQ(noAbort, Holds(caller.output(), "END")) << caller.output();
  }
}

TEST(NewsReader, TellsTheCallerWhenThereIsNoNewsYet) {
  TempDir board;
  fs::create_directories(board.path() / "TXT");
  CallerOnTerminal caller(kPost, {"--read", "--charset", "cp437", "--textfiles", "TXT"},
                          board.path());
  EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
  EXPECT_TRUE(Holds(caller.output(), "No news has been posted yet.")) << caller.output();
}

TEST(BoardMenu, TakesOnlyItsChoicesAndEndsTheCallOnQIdleOrHangUp) {
  struct Case {
    const char* name;
    const char* idle;
    std::string keys;
    bool hangUp;
    const char* told;  // "" when nobody is left to read it
  };
  const Case cases[] = {
      {"Q after other keys", "600", "x7\rq", false, "Goodbye."},
      {"idle", "1", "x", false, "No key for 1 second.\r\n\r\nGoodbye."},
      {"hang-up", "600", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;
    fs::create_directories(board.path() / "TXT");
    CallerOnTerminal caller(
        kPost,
        {"--ask-name", "--menu", "--charset", "cp437", "--idle", c.idle, "--textfiles", "TXT"},
        board.path());
    ASSERT_TRUE(caller.WaitForText("Your name: ", 10)) << caller.output();
    caller.Type("Ann Lee\r");
    ASSERT_TRUE(caller.WaitForText("Your choice: ", 10)) << caller.output();
    const std::size_t menuEnd = caller.output().size();
    caller.Type(c.keys);
    if (c.hangUp) caller.HangUp();
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    const std::string after = caller.output().substr(menuEnd);
    EXPECT_TRUE(Holds(after, c.told)) << after;
    EXPECT_FALSE(Holds(after, "Subject")) << after;  // no other key chose anything
    // Nothing but the lock that the check before the first prompt made.
    EXPECT_EQ(std::vector<std::string>{"NEWS.LCK"}, TempDirListing(board.path() / "TXT"));
  }
}

}  // namespace
}  // namespace corvanto
