// corvanto-post showing the news as a host shows a bulletin: on a
// pseudo-terminal and on a bare telnet socket, with a scripted caller who
// reads, presses keys and hangs up.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/TelnetInput.h"
#include "support/TempDir.h"
#include "support/TerminalView.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Nearly every test here lays out a fresh directory with a TXT folder, starts this binary with
// that directory as its working directory so that the relative name TXT resolves, and then takes
// the caller's part step by step. A test waits for text to arrive before it types, so keys meet
// the program at a known point, and it checks the exit status and the collected bytes at the end.
// The terminal tests leave the process handling to CallerOnTerminal; CallerOnSocket does the same
// work over a socket pair. The last test turns from the bulletins to the menu.
const std::string kPost = CORVANTO_POST_BINARY;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A board's textfiles directory with both bulletins as given.
class Board {
 public:
  // Both files are written even when a text is empty, so a test that needs a board without any
  // bulletin has to build its directory itself.
  Board(const std::string& ansi, const std::string& ascii) {
    fs::create_directories(root_.path() / "TXT");
    WriteBytes(root_.path() / "TXT" / "NEWS.ANS", ansi);
    WriteBytes(root_.path() / "TXT" / "NEWS.ASC", ascii);
  }
  const fs::path& root() const { return root_.path(); }

 private:
  // Locals are destroyed in reverse order: a caller declared after its board is gone before this
  // directory object is.
  TempDir root_;
};

// corvanto-post on one end of a socket, as inetd or systemd starts it, and
// the caller's telnet client on the other.
class CallerOnSocket {
 public:
  CallerOnSocket(const std::vector<std::string>& arguments, const fs::path& directory) {
    int pair[2];
    // After a failure here socket_ stays -1, which poll ignores, so WaitForText runs into its time
    // limit and returns false.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    std::vector<std::string> argv{kPost};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    // execv takes pointers to writable characters with a null pointer at the end. They point into
    // the strings of argv, which must not change from here until the exec.
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(pair[1], 0);
      ::dup2(pair[1], 1);
      ::close(pair[0]);
      ::close(pair[1]);
      // The statuses keep two failures apart: 126 for the directory, 127 for the program. _exit
      // leaves the forked copy of the test program without running its exit handlers or flushing
      // its buffers a second time.
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::execv(kPost.c_str(), raw.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    // The parent has just closed its copy of the program's end. With that copy open, read would
    // never report the end of the stream after the program exits.
    socket_ = pair[0];
  }
  ~CallerOnSocket() {
    // Hanging up comes first: waitpid has no time limit, and a program still waiting for keys must
    // first get its end of input.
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
  // Reads until `text` has come `count` times.
  bool WaitForCount(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t at = seen_.find(text); at != std::string::npos;
         at = seen_.find(text, at + 1)) {
      if (++seen == count) return true;
    }
    const std::size_t before = seen_.size();
    if (!WaitForText("\x01never", 1) && seen_.size() == before) return false;
    return WaitForCount(text, count);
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

// Two screens, each opened by 0Ch, with a 01h wait between them. 1Ah ends the bulletin before a
// tail that must stay hidden, and 02h is a host code that must not be passed on.
const std::string kNews =
    "\x0C\x02\x1B[1;32mNews\r\n\xDA\xC4\xBF first\r\n"
    "\x1B[35mPress [Enter] to Continue: \x1B[37m\x01\x02"
    "\x0C\xB3 second\r\n\x1A\x01 never shown";

TEST(NewsReader, WaitsForAKeyWhereTheBulletinWaits) {
  Board board(kNews, "");
  CallerOnTerminal caller(kPost, {"--read", "--charset", "cp437", "--textfiles", "TXT"},
                          board.root());
  // This is the last output before the 01h, so the one-second check below starts when the prompt
  // is already complete.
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
  // find_first_of looks for any one of the four bytes, so npos means that none of them got
  // through.
  EXPECT_EQ(std::string::npos, seen.find_first_of(std::string("\x01\x02\x0C\x1A", 4)));
  EXPECT_FALSE(Holds(seen, "never"));
}

// The words ANSI and ASCII show which file was chosen, and the line-drawing characters show the
// character set; the four cases pair both choices. Neither bulletin holds 01h, so the program ends
// without a key.
TEST(NewsReader, ShowsCp437OrUtf8AndTheAsciiBulletinToATerminalWithoutAnsi) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string shown;
    // What 0Ch becomes: an erase and a cursor-home sequence with ANSI, the plain 0Ch byte without
    // it.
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
    // The second literal is split after 0Ch because the A of ASCII is a hex digit and would be
    // read as part of the escape.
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
    // Row and column of the cursor. From column 1, a probe shown as one character leaves it in
    // column 2, and one shown as two leaves it in column 3.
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
    // The report must follow the request, as a terminal's answer does.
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
  // Were the line feed taken as a second key, it would pass the second 01h and After would show up
  // below.
  caller.Type("\r\n");  // Enter, as a telnet client sends it: one key
  ASSERT_TRUE(caller.WaitForText("Middle")) << caller.seen();
  EXPECT_FALSE(caller.WaitForText("After", 1)) << caller.seen();
  // The other form of Enter in telnet. The length is given because a plain C string would end at
  // the zero byte.
  caller.Type(std::string("\r\0", 2));
  EXPECT_EQ(0, caller.Exit()) << caller.seen();
  // The three parts must be adjacent: neither the waits nor the client's commands may put a byte
  // between them.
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
    // Without pauses at each screen: a key is never wanted but at the wait.
    CallerOnTerminal caller(
        kPost, {"--read", "--rows", "0", "--charset", "cp437", "--textfiles", "TXT"}, board.root());
    ASSERT_TRUE(caller.WaitForText("Top", 10)) << caller.output();
    caller.Type("\r\nS");  // Enter that goes on, then S while the rest is shown
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    EXPECT_EQ(noAbort, Holds(caller.output(), "END")) << caller.output();
  }
}

// A bulletin that fails to read after its first block was shown is not
// passed off as the whole news: the caller is told, the log says why.
TEST(NewsReader, AReadFaultPartwayThroughIsToldAndLogged) {
  Board board("First part\r\n" + std::string(150000, 'x') + "\r\nLast part\r\n", "");
  const std::vector<std::string> arguments{"--read", "--rows",      "0",  "--charset",
                                           "cp437",  "--textfiles", "TXT"};
  const fs::path callsFile = board.root() / "calls";
  std::size_t secondRead = 0;
  {
    CallerOnTerminal caller(
        CORVANTO_FAULTY_POST, arguments, board.root(),
        {{"CORVANTO_FAULTY_POST", "0 Kill"}, {"CORVANTO_FAULTY_POST_CALLS", callsFile.string()}});
    ASSERT_EQ(0, caller.ExitWithin(10)) << caller.output();
    ASSERT_TRUE(Holds(caller.output(), "Last part")) << caller.output();
    const std::string calls = ReadBytes(callsFile);
    std::size_t call = 0;
    std::size_t reads = 0;
    for (std::size_t at = 0; at < calls.size() && secondRead == 0; at = calls.find('\n', at) + 1) {
      ++call;
      if (calls.compare(at, 5, "Read ") == 0 && ++reads == 2) secondRead = call;
    }
    ASSERT_GT(secondRead, 0u) << calls;
  }
  CallerOnTerminal caller(
      CORVANTO_FAULTY_POST, arguments, board.root(),
      {{"CORVANTO_FAULTY_POST", std::to_string(secondRead) + " DeviceIoError"}});
  EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
  EXPECT_TRUE(Holds(caller.output(), "First part")) << caller.output();
  EXPECT_FALSE(Holds(caller.output(), "Last part"));
  EXPECT_TRUE(Holds(caller.output(), "The news cannot be shown right now.")) << caller.output();
  EXPECT_TRUE(Holds(caller.errorOutput(), "the news could not be shown: ")) << caller.errorOutput();
}

TEST(NewsReader, TellsTheCallerWhenThereIsNoNewsYet) {
  // Board is not used here because it would write both bulletins; TXT exists but is empty.
  TempDir board;
  fs::create_directories(board.path() / "TXT");
  CallerOnTerminal caller(kPost, {"--read", "--charset", "cp437", "--textfiles", "TXT"},
                          board.path());
  EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
  EXPECT_TRUE(Holds(caller.output(), "No news has been posted yet.")) << caller.output();
}

// A bulletin of several screens: each line numbered, in its own colours,
// and line 30 long enough to wrap onto a second row.
std::string SeveralScreens(int lines) {
  std::string news = "\x0C";
  for (int number = 1; number <= lines; ++number) {
    char line[64];
    std::snprintf(line, sizeof line, "\x1B[1;3%dmLine %03d", number % 7 + 1, number);
    news += line;
    if (number == 30) news += std::string(100, 'w');
    news += "\x1B[0m\r\n";
  }
  return news + "\x1A";
}

const std::string kMore = "More? (Y)es, (N)o, (C)ontinuous";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The caller reading the news on a real terminal emulator of `rows` x 80.
class Reader {
 public:
  Reader(CallerOnTerminal& caller, int rows)
      : caller_(caller), view_(rows, 80, TerminalBytes::OneByteEach), rows_(rows) {}

  // Waits until `text` has come `count` times, then shows the terminal all.
  bool WaitFor(const std::string& text, std::size_t count) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Count(caller_.output(), text) < count) {
      const auto start = Clock::now();
      if (start > deadline) return false;
      // A read that fails at once is the program's end.
      if (!caller_.WaitForText("\x01never", 0.1) &&
          Clock::now() - start < std::chrono::milliseconds(50)) {
        return false;
      }
    }
    Update();
    return true;
  }
  void Update() {
    view_.Show(std::string_view(caller_.output()).substr(shown_));
    shown_ = caller_.output().size();
  }
  // The numbers of the bulletin's lines on the screen above its last row,
  // top to bottom; fails when they do not follow one another.
  std::vector<int> LinesOnScreen() const {
    std::vector<int> numbers;
    for (int row = 1; row < rows_; ++row) {
      const std::string text = view_.RowText(row);
      if (text.rfind("Line ", 0) == 0) numbers.push_back(std::stoi(text.substr(5, 3)));
      EXPECT_EQ(std::string::npos, text.find("More?")) << "row " << row;
    }
    for (std::size_t at = 1; at < numbers.size(); ++at) {
      EXPECT_EQ(numbers[at - 1] + 1, numbers[at]);
    }
    return numbers;
  }
  const TerminalView& view() const { return view_; }

 private:
  CallerOnTerminal& caller_;
  TerminalView view_;
  int rows_;
  std::size_t shown_ = 0;
};

// The reader pauses at each full screen, before any line scrolls away
// unseen, and goes on, stops or reads to the end as the caller chooses.
TEST(NewsReader, PausesAtEachScreenfulWithTheKeysToGoOnStopOrReadToTheEnd) {
  constexpr int kLines = 70;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int rows;
    std::string keys;  // the caller's key at each pause, the last one again
    int lastShown;     // the last line the caller gets
  };
  const Case cases[] = {
      {"Enter", {}, 25, "\r", kLines},
      {"space and Y", {}, 25, " y", kLines},
      {"q at the second pause", {}, 25, "\rq", 47},
      {"n", {}, 25, "n", 24},
      {"c", {}, 25, "c", kLines},
      {"12 rows", {"--rows", "12"}, 12, "\r", kLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(SeveralScreens(kLines), "");
    std::vector<std::string> arguments{"--read", "--charset", "cp437", "--textfiles", "TXT"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CallerOnTerminal caller(kPost, arguments, board.root());
    Reader reader(caller, c.rows);
    int seen = 0;  // the last line seen whole on a screen
    for (std::size_t pause = 1;; ++pause) {
      if (!reader.WaitFor(kMore, pause)) break;
      EXPECT_EQ(kMore, reader.view().RowText(c.rows).substr(0, kMore.size()));
      const std::vector<int> lines = reader.LinesOnScreen();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(seen + 1, lines.front()) << "a line scrolled away unseen";
      // The screen is full: the next line would have scrolled one away.
      EXPECT_GE(static_cast<int>(lines.size()), c.rows - 2);
      seen = lines.back();
      const char key = c.keys[std::min(pause, c.keys.size()) - 1];
      caller.Type(std::string(1, key));
      if (key == 'c' || key == 'q' || key == 'n') break;
    }
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    reader.Update();
    const std::string& output = caller.output();
    char last[32];
    std::snprintf(last, sizeof last, "Line %03d", c.lastShown);
    EXPECT_TRUE(Holds(output, last));
    std::snprintf(last, sizeof last, "Line %03d", c.lastShown + 1);
    EXPECT_FALSE(Holds(output, last));
    if (c.lastShown == kLines) {
      // The last screen holds the rest, and every line came on some screen.
      if (c.keys.back() != 'c') {
        EXPECT_LE(reader.LinesOnScreen().front(), seen + 1);
      }
      EXPECT_EQ(kLines, reader.LinesOnScreen().back());
    }
    // The prompt row was cleared before the text went on.
    for (int row = 1; row <= c.rows; ++row) {
      EXPECT_EQ(std::string::npos, reader.view().RowText(row).find("More?")) << "row " << row;
    }
  }
}

// After the news the menu's screen waits for the caller's key and is
// cleared before the menu shows again.
TEST(BoardMenu, ClearsTheScreenAfterTheNewsBeforeTheMenu) {
  Board board(SeveralScreens(30), "");
  CallerOnTerminal caller(
      kPost, {"--ask-name", "--menu", "--charset", "cp437", "--textfiles", "TXT"}, board.root());
  Reader reader(caller, 25);
  ASSERT_TRUE(caller.WaitForText("Your name: ", 10)) << caller.output();
  caller.Type("Ann Lee\r");
  ASSERT_TRUE(reader.WaitFor("Your choice: ", 1)) << caller.output();
  caller.Type("r");
  ASSERT_TRUE(reader.WaitFor(kMore, 1)) << caller.output();
  EXPECT_EQ(1, reader.LinesOnScreen().front());
  caller.Type("\r");
  ASSERT_TRUE(reader.WaitFor("Press [Enter] to continue: ", 1)) << caller.output();
  EXPECT_EQ(30, reader.LinesOnScreen().back());
  EXPECT_FALSE(Holds(caller.output().substr(caller.output().rfind("continue: ")), "choice"));
  caller.Type("\r");
  ASSERT_TRUE(reader.WaitFor("Your choice: ", 2)) << caller.output();
  EXPECT_EQ("  P  Post an article", reader.view().RowText(2));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(std::string::npos, reader.view().RowText(row).find("Line")) << "row " << row;
  }
  caller.Type("l");
  EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
}

// On a bare telnet socket the client is told once how the line works: the
// menu opening the line again after the news and after a post sends nothing
// of it again.
TEST(BoardMenu, OnATelnetSocketTheGreetingIsSentOnce) {
  Board board(
      "\x0C"
      "Today's news\r\n",
      "");
  CallerOnSocket caller(
      {"--telnet", "--ask-name", "--menu", "--charset", "cp437", "--textfiles", "TXT"},
      board.root());
  ASSERT_TRUE(caller.WaitForText("Your name: ")) << caller.seen();
  caller.Type("Ann Lee\r");
  ASSERT_TRUE(caller.WaitForCount("Your choice: ", 1)) << caller.seen();
  caller.Type("r");
  ASSERT_TRUE(caller.WaitForText("Press [Enter] to continue: ")) << caller.seen();
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitForCount("Your choice: ", 2)) << caller.seen();
  caller.Type("p");
  ASSERT_TRUE(caller.WaitForText("Subject: ")) << caller.seen();
  caller.Type("News\rBody\r/S\r");
  ASSERT_TRUE(caller.WaitForCount("Your choice: ", 3)) << caller.seen();
  EXPECT_TRUE(Holds(caller.seen(), "The article is posted")) << caller.seen();
  caller.Type("l");
  EXPECT_EQ(0, caller.Exit()) << caller.seen();
  EXPECT_EQ(1u, Count(caller.seen(), TelnetInput::Greeting())) << caller.seen();
}

// On a bare telnet socket the client's window-size report sets the screen:
// 12 rows pause after 11 lines; --rows holds over it.
TEST(BoardMenu, OnATelnetSocketTheNewsFitsTheWindowTheClientReported) {
  struct Case {
    std::vector<std::string> options;
    const char* lastBeforePause;
  };
  const Case cases[] = {{{}, "Line 011"}, {{"--rows", "25"}, "Line 024"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastBeforePause);
    Board board(SeveralScreens(30), "");
    std::vector<std::string> arguments{"--telnet", "--ask-name",  "--menu", "--charset",
                                       "cp437",    "--textfiles", "TXT"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CallerOnSocket caller(arguments, board.root());
    ASSERT_TRUE(caller.WaitForText("\xFF\xFD\x1F")) << caller.seen();  // DO NAWS
    caller.Type(std::string("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x0C\xFF\xF0", 12));
    ASSERT_TRUE(caller.WaitForText("Your name: ")) << caller.seen();
    caller.Type("Ann Lee\r");
    ASSERT_TRUE(caller.WaitForText("Your choice: ")) << caller.seen();
    caller.Type("r");
    ASSERT_TRUE(caller.WaitForText(kMore)) << caller.seen();
    const std::string firstScreen = caller.seen().substr(0, caller.seen().find(kMore));
    EXPECT_TRUE(Holds(firstScreen, c.lastBeforePause)) << firstScreen;
    std::string next = c.lastBeforePause;
    next.back() = static_cast<char>(next.back() + 1);
    EXPECT_FALSE(Holds(firstScreen, next)) << firstScreen;
    caller.Type("q");
    ASSERT_TRUE(caller.WaitForCount("Your choice: ", 2)) << caller.seen();
    caller.Type("l");
    EXPECT_EQ(0, caller.Exit()) << caller.seen();
  }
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
