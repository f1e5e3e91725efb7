/*
 * Runs a program on a pseudo-terminal and plays the caller at its other end. The constructor
 * starts the child, and the parent keeps the master side, through which keys go out and output
 * comes back. WaitForText gathers that output into one growing buffer, and ExitWithin uses it to
 * keep reading while it waits for the child to end. A value of -1 marks a closed master or a child
 * already collected.
 */
#include "post/CallerOnTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace corvanto {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

CallerOnTerminal::CallerOnTerminal(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory,
                                   const Environment& environment) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // Copied at once, because ptsname returns a buffer that a later call may overwrite.
  const std::string slaveName = ::ptsname(master_);
  const std::string where = directory.string();
  // argv points into these strings, so words must stay unchanged from here until execv. The
  // program itself is the first word, as argv[0], and a null pointer ends the list.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // The child leaves through _exit, which runs none of the parent's exit handlers and does not
  // flush its copied buffers a second time. Status 126 means that the terminal or directory
  // failed, 127 that the program could not be started.
  if (child_ == 0) {
    const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || ::chdir(where.c_str()) != 0) ::_exit(126);
    termios mode{};  // the program's bytes as they are, without CR added
    ::tcgetattr(slave, &mode);
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::close(slave);
    ::close(master_);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

// The test for a positive id matters: kill with -1 would signal every process the user may signal.
// A child that is still running is killed and then collected, so it does not stay behind as a
// zombie.
CallerOnTerminal::~CallerOnTerminal() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  HangUp();
}

bool CallerOnTerminal::WaitForText(const std::string& text, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  // The whole output since the start is searched, so text that came earlier counts at once, even
  // after a hang-up.
  while (output_.find(text) == std::string::npos) {
    if (master_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd terminal{master_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above decides
    // whether to stop.
    if (::poll(&terminal, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[4096];
    const ssize_t got = ::read(master_, bytes, sizeof bytes);
    if (got <= 0) return false;
    output_.append(bytes, static_cast<std::size_t>(got));
  }
  return true;
}

void CallerOnTerminal::Type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop carries on from where it stopped.
    const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (written <= 0) throw std::runtime_error("the terminal refused the keys");
    done += static_cast<std::size_t>(written);
  }
}

void CallerOnTerminal::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

int CallerOnTerminal::ExitWithin(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    // The text is not expected to appear; the call is there to read output, since a child writing
    // to a full terminal would block and not exit. After a hang-up it returns immediately, and the
    // sleep keeps the loop from spinning.
    if (!WaitForText("\x01never", 0.05) && master_ < 0) ::usleep(20000);
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      // The process id may be reused once collected, so it is forgotten here and the destructor
      // does not kill a stranger.
      child_ = -1;
      WaitForText("\x01never", 0.05);  // what it wrote last
      // A child ended by a signal gives 128 plus the signal's number, as shells do: SIGKILL, 9,
      // gives 137. The -1 below means that it was still running when time ran out.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  return -1;
}

}  // namespace corvanto
