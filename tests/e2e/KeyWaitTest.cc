/*
 * Forks the built door onto a pseudo-terminal with an argument that makes it stop at a key prompt,
 * and checks that a key, a closed terminal or a timeout ends it with status 1. The tests hold the
 * master side: what the door writes is read from there into one growing buffer, and keys are
 * written to it. Output is collected only while WaitForText or ExitWithin runs, so a test must
 * call one of them before it looks at output().
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

using Clock = std::chrono::steady_clock;

const char kPrompt[] = "Hit any key to return to system";

// The door on a pseudo-terminal that is its standard input and output (but
// not its controlling terminal, so closing our side does not signal it).
class DoorOnTerminal {
 public:
  explicit DoorOnTerminal(const TempDir& node) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    // ptsname returns a static buffer, so the name is copied; both strings are built before the
    // fork, which leaves the child little but system calls to make before execl.
    const std::string slaveName = ::ptsname(master_);
    const std::string directory = node.path().string();
    const char* program = CORVANTO_BINARY;
    child_ = ::fork();
    if (child_ == 0) {
      const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
      if (slave < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
      termios mode{};  // the door's bytes as they are, without CR added
      ::tcgetattr(slave, &mode);
      // With output processing on, a terminal that maps LF to CR LF would turn the door's "\r\n"
      // into "\r\r\n", and the exact comparisons below would fail.
      mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
      ::tcsetattr(slave, TCSANOW, &mode);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::close(slave);
      ::close(master_);
      ::execl(program, program, "1E400", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Ends and reaps a door that still runs, as after a failed assertion; once ExitWithin has reaped
  // it, child_ is -1 and no signal is sent.
  ~DoorOnTerminal() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    CloseTerminal();
  }

  // Reads what the door shows until `text` appears or `seconds` pass.
  bool WaitForText(const std::string& text, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (output_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd terminal{master_, POLLIN, 0};
      // A timeout or an interrupted poll is no failure here: the loop goes round and the deadline
      // decides.
      if (::poll(&terminal, 1, static_cast<int>(left.count())) <= 0) continue;
      char bytes[256];
      const ssize_t got = ::read(master_, bytes, sizeof bytes);
      // On Linux, reading the master fails once the other side has been closed everywhere, so a
      // door that has ended stops the wait before the deadline.
      if (got <= 0) return false;
      output_.append(bytes, static_cast<std::size_t>(got));
    }
    return true;
  }

  void Type(char key) { ASSERT_EQ(1, ::write(master_, &key, 1)); }

  void CloseTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // The exit status once the door has ended, or -1 if it runs on past `seconds`.
  int ExitWithin(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      // The text is one that is not expected, so this reads for up to about 50 ms per round. After
      // CloseTerminal the descriptor is -1, which poll ignores, and the call becomes a plain
      // pause.
      WaitForText("\x01never", 0.05);  // keeps the terminal drained
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        // A death by signal is kept apart from a normal exit: SIGKILL, number 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  std::string output_;
};

TEST(KeyWait, TheStopWaitsForOneKeyOnATerminal) {
  TempDir node;
  DoorOnTerminal door(node);
  ASSERT_TRUE(door.WaitForText(kPrompt, 10)) << door.output();
  EXPECT_EQ(-1, door.ExitWithin(0.5));  // still waiting
  door.Type('x');
  EXPECT_EQ(1, door.ExitWithin(5));
  const std::string after = door.output().substr(door.output().find(kPrompt));
  EXPECT_EQ(std::string(kPrompt) + "\r\n", after);  // the key is not shown
  EXPECT_NE(std::string::npos,
            door.output().find("Overflow in module CORVANTO at address 1200:0010\r\n"));
}

TEST(KeyWait, EndsAtOnceWhenTheTerminalGoesAway) {
  TempDir node;
  DoorOnTerminal door(node);
  ASSERT_TRUE(door.WaitForText(kPrompt, 10)) << door.output();
  door.CloseTerminal();
  EXPECT_EQ(1, door.ExitWithin(5));
}

TEST(KeyWait, EndsAfterThirtySecondsWhenNobodyIsThere) {
  TempDir node;
  DoorOnTerminal door(node);
  ASSERT_TRUE(door.WaitForText(kPrompt, 10)) << door.output();
  const auto start = Clock::now();
  const int status = door.ExitWithin(45);
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(1, status);
  EXPECT_GT(waited, 28.0);
  EXPECT_LT(waited, 40.0);
}

}  // namespace
}  // namespace corvanto
