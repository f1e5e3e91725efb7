#include "platform/CallerInput.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace corvanto {
namespace {

bool modeChanged = false;
termios savedMode{};

long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

void OpenCallerInput() {
  // A hang-up must end the questionnaire through a failed read, so that
  // the process can still say so and leave nothing behind.
  ::signal(SIGHUP, SIG_IGN);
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
    const long left = deadline - MillisecondsNow();
    if (left <= 0) return CallerRead::TimedOut;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return CallerRead::Closed;
    }
    if (ready == 0) continue;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return CallerRead::Byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return CallerRead::Closed;  // end of input, or a terminal that hung up (EIO)
  }
}

}  // namespace corvanto
