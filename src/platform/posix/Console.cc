/*
 * Writes bytes to the standard streams, tells what those streams lead to, and waits for a key or a
 * span of time. Both writers share one loop that finishes partial writes. The key wait flushes
 * standard output first, so that buffered text goes out before it blocks.
 */
#include "platform/Console.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace corvanto {
namespace {

void WriteAll(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nobody is left to tell: standard output itself failed
    }
    // A write may take only part: 3 of 10 bytes leaves 7 for the next pass.
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

void SendToStandardOutput(const char* bytes, std::size_t size) {
  WriteAll(STDOUT_FILENO, bytes, size);
}

std::string_view NativeLineEnd() { return "\n"; }

void WriteStandardError(std::string_view bytes) {
  WriteAll(STDERR_FILENO, bytes.data(), bytes.size());
}

bool StandardErrorIsStandardOutput() {
  struct stat output {};
  struct stat error {};
  // Equal device and inode mean one target, as after 2>&1.
  return ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
         output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardStreamsAreTerminals() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

KeyWaitEnd WaitForKey(int seconds) {
  FlushStandardOutput();
  termios saved{};
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    // Without ICANON a key arrives at once, not after Enter.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    ::tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed before the stop do not count
  }
  KeyWaitEnd end = KeyWaitEnd::TimedOut;
  // A fixed deadline keeps signals from prolonging the wait; zero seconds times out without
  // reading.
  const long deadline = MillisecondsNow() + seconds * 1000L;
  for (;;) {
    const long left = deadline - MillisecondsNow();
    if (left <= 0) break;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      end = KeyWaitEnd::InputClosed;
      break;
    }
    // Nothing came: the loop head checks the deadline again and ends as TimedOut.
    if (ready == 0) continue;
    char key = 0;
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes is end of input.
    end = got == 1 ? KeyWaitEnd::KeyPressed : KeyWaitEnd::InputClosed;
    break;
  }
  // Terminal settings outlive the process, so each way out of the loop leads here.
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return end;
}

void Pause(int milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep stores the unslept rest in wait, so a signal does not restart the full pause.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace corvanto
