// corvanto-post started as a DOOR32 host starts a door: the caller's TCP
// connection inherited, its handle on DOOR32.SYS line 2, the standard
// streams on /dev/null; a scripted caller on the other end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kDoor = CORVANTO_BINARY;
const std::string kLauncher = CORVANTO_DOOR32_LAUNCHER;
const std::string kGreeting = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F";

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The caller's end of the TCP connection.
class Caller {
 public:
  explicit Caller(int socket) : socket_(socket), connected_(socket >= 0) {}
  ~Caller() { HangUp(); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  bool connected() const { return connected_; }
  const std::string& output() const { return output_; }

  // Reads until `text` has arrived, the connection ends or `seconds` pass.
  bool WaitForText(const std::string& text, int seconds) {
    for (int waited = 0; !Holds(output_, text); ++waited) {
      if (waited >= seconds * 10 || !ReadSome(100)) return Holds(output_, text);
    }
    return true;
  }
  // Reads until the other end closes; false when it is still open after
  // `seconds`.
  bool ReadToEnd(int seconds) {
    for (int waited = 0; waited < seconds * 10; ++waited) {
      if (!ReadSome(100)) return closed_;
    }
    return false;
  }
  void Type(const std::string& keys) {
    [[maybe_unused]] const ssize_t sent = ::send(socket_, keys.data(), keys.size(), MSG_NOSIGNAL);
  }
  void HangUp() {
    if (socket_ < 0) return;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    socket_ = -1;
  }

 private:
  // False once the connection ended; true after a wait of `milliseconds`
  // with or without bytes.
  bool ReadSome(int milliseconds) {
    pollfd input{socket_, POLLIN, 0};
    if (::poll(&input, 1, milliseconds) <= 0) return true;
    char bytes[4096];
    const ssize_t got = ::recv(socket_, bytes, sizeof bytes, 0);
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    output_.append(bytes, static_cast<std::size_t>(got));
    return true;
  }

  int socket_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string output_;
};

// A TCP connection to the loopback `port`; -1 when none is made.
int ConnectTo(unsigned port) {
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return connection;
  }
  ::close(connection);
  return -1;
}

// A door that notes its open descriptors in `notes`, then posts.
void WriteNotingDoor(const fs::path& script, const fs::path& notes) {
  WriteBytes(script,
             "#!/bin/sh\n"
             "[ \"$1\" = --version ] && exec '" +
                 kDoor +
                 "' --version\n"
                 "ls -l /proc/$$/fd/ | cat > '" +
                 notes.string() +
                 "'\n"
                 "exec '" +
                 kDoor + "' \"$@\"\n");
  fs::permissions(script, fs::perms::owner_all);
}

// The host: the launcher, the node directory it runs corvanto-post in, and
// a door that notes which of its descriptors are sockets before it posts.
class SocketHost {
 public:
  SocketHost() {
    fs::create_directories(start_.path() / "TXT");
    WriteNotingDoor(start_.path() / "door.sh", notes_.path() / "DOOR-FDS");
  }
  ~SocketHost() {
    if (launcher_ > 0) {
      ::kill(launcher_, SIGKILL);
      ::waitpid(launcher_, nullptr, 0);
    }
  }

  // Starts the launcher; the port it listens on, 0 when it did not start.
  unsigned Start(bool streams, std::vector<std::string> options = {}) {
    std::vector<std::string> argv{kLauncher};
    if (streams) argv.push_back("--streams");
    argv.insert(argv.end(), {start_.path().string(), kPost, "--log", log().string(), "--door",
                             (start_.path() / "door.sh").string()});
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"5", "/TXTFILES(TXT)"});
    std::vector<char*> raw;
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    int portPipe[2];
    if (::pipe(portPipe) != 0) return 0;
    const std::string tempDir = (temp_.path()).string();
    launcher_ = ::fork();
    if (launcher_ == 0) {
      ::dup2(portPipe[1], STDOUT_FILENO);
      ::close(portPipe[0]);
      ::close(portPipe[1]);
      ::setenv("TMPDIR", tempDir.c_str(), 1);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(portPipe[1]);
    std::string line;
    char byte = 0;
    while (::read(portPipe[0], &byte, 1) == 1 && byte != '\n') line += byte;
    ::close(portPipe[0]);
    return line.empty() ? 0 : static_cast<unsigned>(std::atoi(line.c_str()));
  }

  // The launcher's status: corvanto-post's own.
  int Finish() {
    int status = 0;
    ::waitpid(launcher_, &status, 0);
    launcher_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path log() const { return notes_.path() / "post.log"; }
  std::string Log() const { return ReadBytes(log()); }
  std::string DoorDescriptors() const { return ReadBytes(notes_.path() / "DOOR-FDS"); }
  std::string Bulletin() const { return ReadBytes(start_.path() / "TXT" / "NEWS.ASC"); }

 private:
  TempDir notes_;
  TempDir start_;
  TempDir temp_;
  pid_t launcher_ = 0;
};

const std::string kArticle = "Net meeting\rAt the library at 7.\rBring modems.\r/S\r";

// The caller's whole call through the handle: greeted as a telnet server
// greets, a telnet command among the keys kept out of the article, and the
// door never handed the socket.
TEST(SocketDoor, TheCallerPostsThroughTheHandleInDoor32Sys) {
  SocketHost host;
  const unsigned port = host.Start(false);
  ASSERT_NE(0u, port);
  Caller caller(ConnectTo(port));
  ASSERT_TRUE(caller.connected());
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output() << host.Log();
  EXPECT_EQ(0u, caller.output().find(kGreeting)) << caller.output();
  caller.Type("Net \xFF\xFB\x18meet\xFF\xFA\x18\x00xterm\xFF\xF0ing\r"s);
  caller.Type(kArticle.substr(kArticle.find('\r') + 1));
  EXPECT_TRUE(caller.ReadToEnd(30)) << caller.output();
  EXPECT_EQ(0, host.Finish()) << host.Log();
  const std::string bulletin = host.Bulletin();
  EXPECT_TRUE(Holds(bulletin, "Net meeting")) << bulletin;
  EXPECT_TRUE(Holds(bulletin, "Bring modems.")) << bulletin;
  EXPECT_TRUE(Holds(bulletin, "Posted by John Smith on ")) << bulletin;
  EXPECT_TRUE(Holds(host.Log(), "the caller is on DOOR32.SYS's socket")) << host.Log();
  EXPECT_TRUE(Holds(caller.output(), "Posting the article...")) << caller.output();
  // The door ran, without the socket.
  ASSERT_NE("", host.DoorDescriptors());
  EXPECT_FALSE(Holds(host.DoorDescriptors(), "socket:")) << host.DoorDescriptors();
}

// A host that stands between writes a handle that is no socket in the
// door: the caller is on the standard streams, as before.
TEST(SocketDoor, AHandleThatNamesNoSocketKeepsTheStandardStreams) {
  SocketHost host;
  const unsigned port = host.Start(true);
  ASSERT_NE(0u, port);
  Caller caller(ConnectTo(port));
  ASSERT_TRUE(caller.connected());
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output() << host.Log();
  EXPECT_FALSE(Holds(caller.output(), "\xFF")) << caller.output();
  caller.Type(kArticle);
  EXPECT_TRUE(caller.ReadToEnd(30)) << caller.output();
  EXPECT_EQ(0, host.Finish()) << host.Log();
  EXPECT_TRUE(Holds(host.Bulletin(), "Posted by John Smith on ")) << host.Bulletin();
  EXPECT_FALSE(Holds(host.Log(), "the caller is on")) << host.Log();
}

// The caller hangs up after typing, with the idle limit far off: before /S
// nothing is posted; right after /S the saved article is posted all the
// same.
TEST(SocketDoor, AHangUpOnTheSocketEndsTheCallAsOnTheStandardStreams) {
  struct Case {
    const char* name;
    std::string keys;
    const char* waitFor;  // the echo that shows every key was read
    bool posted;
  };
  const Case cases[] = {
      {"mid-article", "Net meeting\rAt the library.\rBring mo", "Bring mo", false},
      {"right after /S", kArticle, "/S", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketHost host;
    const unsigned port = host.Start(false, {"--idle", "600"});
    ASSERT_NE(0u, port);
    Caller caller(ConnectTo(port));
    ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output() << host.Log();
    caller.Type(c.keys);
    ASSERT_TRUE(caller.WaitForText(c.waitFor, 5)) << caller.output();
    caller.HangUp();
    EXPECT_EQ(0, host.Finish()) << host.Log();
    EXPECT_EQ(c.posted, Holds(host.Bulletin(), "Posted by John Smith on ")) << host.Bulletin();
    if (!c.posted) {
      EXPECT_TRUE(Holds(host.Log(), "the caller hung up: nothing was posted")) << host.Log();
    }
  }
}

std::string Door32SysNaming(int handle) {
  return "2\r\n" + std::to_string(handle) +
         "\r\n38400\r\nTest BBS\r\n1\r\nJohn Smith\r\nSPARKY\r\n30\r\n60\r\n1\r\n1\r\n";
}

// Hosts that run the door on a pseudo-terminal (WWIV's and Magicka's stdio
// modes) may leave the caller's socket open in it while they read the
// socket themselves: the caller stays on the terminal, and not one byte
// goes to the socket.
TEST(SocketDoor, ACallerOnATerminalStaysThereThoughTheSocketIsOpen) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));  // inherited by the program
  WriteBytes(start.path() / "DOOR32.SYS", Door32SysNaming(pair[1]));
  CallerOnTerminal caller(kPost, {"5", "/TXTFILES(TXT)"}, start.path());
  ::close(pair[1]);
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output() << caller.errorOutput();
  caller.Type(kArticle);
  EXPECT_EQ(0, caller.ExitWithin(30)) << caller.output();
  EXPECT_TRUE(Holds(ReadBytes(start.path() / "TXT" / "NEWS.ASC"), "Posted by John Smith on "));
  EXPECT_FALSE(Holds(caller.errorOutput(), "the caller is on")) << caller.errorOutput();
  char byte = 0;
  EXPECT_EQ(0, ::recv(pair[0], &byte, 1, MSG_DONTWAIT));  // closed, and nothing came
  ::close(pair[0]);
}

// --socket is the sysop's word: the socket is the caller's line even while
// the standard input is a terminal.
TEST(SocketDoor, TheCommandLinesSocketIsUsedOverATerminal) {
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  WriteBytes(start.path() / "DOOR32.SYS", Door32SysNaming(999));
  CallerOnTerminal terminal(kPost, {"--socket", std::to_string(pair[1]), "5", "/TXTFILES(TXT)"},
                            start.path());
  ::close(pair[1]);
  Caller caller(pair[0]);
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output() << terminal.errorOutput();
  EXPECT_EQ(0u, caller.output().find(kGreeting)) << caller.output();
  caller.Type(kArticle);
  EXPECT_EQ(0, terminal.ExitWithin(30)) << terminal.errorOutput();
  EXPECT_TRUE(caller.ReadToEnd(5)) << caller.output();
  EXPECT_TRUE(Holds(ReadBytes(start.path() / "TXT" / "NEWS.ASC"), "Posted by John Smith on "));
  EXPECT_FALSE(Holds(terminal.output(), "Subject: ")) << terminal.output();
}

// A host that gives the socket as the standard streams and names it on
// line 2 too: the caller is spoken to there as on telnet, and the door
// still gets standard streams of its own.
TEST(SocketDoor, ASocketOnTheStandardStreamsStaysTheDoorsToo) {
  TempDir notes;
  TempDir start;
  fs::create_directories(start.path() / "TXT");
  WriteBytes(start.path() / "DOOR32.SYS", Door32SysNaming(0));
  WriteNotingDoor(start.path() / "door.sh", notes.path() / "DOOR-FDS");
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
  std::vector<std::string> argv{kPost, "--door", (start.path() / "door.sh").string(), "5",
                                "/TXTFILES(TXT)"};
  std::vector<char*> raw;
  for (std::string& word : argv) raw.push_back(word.data());
  raw.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pair[1], STDIN_FILENO);
    ::dup2(pair[1], STDOUT_FILENO);
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    if (::chdir(start.path().c_str()) != 0) ::_exit(126);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(pair[1]);
  Caller caller(pair[0]);
  ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
  EXPECT_EQ(0u, caller.output().find(kGreeting)) << caller.output();
  caller.Type(kArticle);
  EXPECT_TRUE(caller.ReadToEnd(30)) << caller.output();
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Holds(ReadBytes(start.path() / "TXT" / "NEWS.ASC"), "Posted by John Smith on "));
  const std::string descriptors = ReadBytes(notes.path() / "DOOR-FDS");
  // The door's screen is collected for the log, so its standard streams are
  // open but none of them is the caller's socket.
  EXPECT_TRUE(Holds(descriptors, " 0 -> /dev/null")) << descriptors;
  EXPECT_TRUE(Holds(descriptors, " 1 -> pipe:")) << descriptors;
  EXPECT_FALSE(Holds(descriptors, "socket:")) << descriptors;
}

}  // namespace
}  // namespace corvanto
