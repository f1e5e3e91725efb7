#include "platform/CallerInput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/HostStop.h"

namespace corvanto {
namespace {

bool modeChanged = false;
termios savedMode{};

long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// How the caller's bytes go out without a write that can wait for ever.
struct CallerOutput {
  bool socket = false;  // sent with MSG_DONTWAIT, which leaves the socket's own mode alone
  int descriptor = STDOUT_FILENO;  // a description of its own that does not block, or stdout
  bool gone = false;               // a send failed or timed out
};

CallerOutput& Output() {
  static CallerOutput output = [] {
    CallerOutput made;
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0) return made;
    made.socket = S_ISSOCK(status.st_mode);
    if (made.socket || S_ISREG(status.st_mode)) return made;  // a file never stalls
    // A terminal or a pipe opened anew: O_NONBLOCK on a description of
    // our own, never on the one the host and the door share.
    const char* name = ::isatty(STDOUT_FILENO) == 1 ? ::ttyname(STDOUT_FILENO) : nullptr;
    const int own = ::open(name ? name : "/dev/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) made.descriptor = own;
    return made;
  }();
  return output;
}

}  // namespace

bool SendToCaller(std::string_view bytes, int milliseconds) {
  CallerOutput& output = Output();
  if (output.gone) return false;
  const long deadline = MillisecondsNow() + milliseconds;
  while (!bytes.empty()) {
    const ssize_t sent = output.socket ? ::send(STDOUT_FILENO, bytes.data(), bytes.size(),
                                                MSG_DONTWAIT | MSG_NOSIGNAL)
                                       : ::write(output.descriptor, bytes.data(), bytes.size());
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long left = deadline - MillisecondsNow();
      if (left > 0) {
        pollfd room{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&room, 1, static_cast<int>(left)) >= 0 || errno == EINTR) continue;
      }
    }
    output.gone = true;  // stalled past the limit, hung up, or failed
    return false;
  }
  return true;
}

void OpenCallerInput() {
  // A hang-up must end the questionnaire through a failed read, so that
  // the process can still say so and leave nothing behind; a handler that
  // notes the host's stop stays.
  struct sigaction hangUp {};
  if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_DFL) {
    ::signal(SIGHUP, SIG_IGN);
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (modeChanged || ::tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
  termios raw = savedMode;
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  modeChanged = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void CloseCallerInput() {
  if (!modeChanged) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  modeChanged = false;
}

CallerRead ReadCallerByte(int milliseconds, char& byte) {
  const long deadline = MillisecondsNow() + milliseconds;
  for (;;) {
    // Once the host asked to stop, the keys already typed are still taken
    // (the caller's /S among them); then the input counts as closed.
    const bool stopping = HostStopRequested();
    const long left = stopping ? 0 : deadline - MillisecondsNow();
    if (left <= 0 && !stopping) return CallerRead::TimedOut;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return CallerRead::Closed;
    }
    if (ready == 0) {
      if (stopping) return CallerRead::Closed;
      continue;
    }
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return CallerRead::Byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return CallerRead::Closed;  // end of input, or a terminal that hung up (EIO)
  }
}

}  // namespace corvanto
