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
int callerSocket = -1;  // the socket the host named, once it is the caller's line

int InputDescriptor() { return callerSocket >= 0 ? callerSocket : STDIN_FILENO; }

// The bytes read from the caller's socket and not yet taken. Standard
// input is read a byte at a time instead: a program started later reads
// on from where this one stopped.
struct SocketBytes {
  char bytes[512];
  ssize_t next = 0;
  ssize_t end = 0;
};
SocketBytes socketBytes;

// One read of what input is there, into `byte`: 1 for a byte, 0 at the
// end, below 0 for a failure told in errno.
ssize_t ReadReady(char& byte) {
  if (callerSocket < 0) return ::read(STDIN_FILENO, &byte, 1);
  const ssize_t got = ::read(callerSocket, socketBytes.bytes, sizeof socketBytes.bytes);
  if (got <= 0) return got;
  byte = socketBytes.bytes[0];
  socketBytes.next = 1;
  socketBytes.end = got;
  return 1;
}

long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// How the caller's bytes go out without a write that can wait for ever.
struct CallerOutput {
  bool socket = false;  // sent with MSG_DONTWAIT, which leaves the socket's own mode alone
  // A description of its own that does not block, stdout, or the caller's socket.
  int descriptor = STDOUT_FILENO;
  bool gone = false;  // a send failed or timed out
};

CallerOutput StandardOutputLine() {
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
}

CallerOutput& Output() {
  static CallerOutput output = StandardOutputLine();
  return output;
}

bool IsConnectedStreamSocket(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t size = sizeof type;
  sockaddr_storage peer{};
  socklen_t peerSize = sizeof peer;
  return ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM &&
         ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0;
}

// A host that stands between (a pseudo-terminal, a pipe it reads) may leave
// the caller's own socket open in the door too; the caller is then where
// the host speaks, and a read from the socket would steal its keys.
bool StandardInputCarriesCaller(int named) {
  if (::isatty(STDIN_FILENO) == 1) return true;
  struct stat input {};
  struct stat namedStatus {};
  if (::fstat(STDIN_FILENO, &input) != 0) return false;
  if (S_ISFIFO(input.st_mode)) return true;
  if (!S_ISSOCK(input.st_mode)) return false;
  return ::fstat(named, &namedStatus) != 0 || namedStatus.st_dev != input.st_dev ||
         namedStatus.st_ino != input.st_ino;
}

}  // namespace

CallerSocketUse UseCallerSocket(std::uint64_t handle, bool overStandardInput) {
  if (handle > static_cast<std::uint64_t>(INT32_MAX)) return CallerSocketUse::NotASocket;
  const int descriptor = static_cast<int>(handle);
  if (!IsConnectedStreamSocket(descriptor)) return CallerSocketUse::NotASocket;
  if (!overStandardInput && StandardInputCarriesCaller(descriptor)) {
    return CallerSocketUse::StandardStreams;
  }
  // A standard stream stays what a program started later gets too (closed,
  // its number would go to the first file it opens); the caller's line is
  // then a copy of its own.
  const int line = descriptor <= STDERR_FILENO
                       ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)
                       : descriptor;
  const int flags = line < 0 ? -1 : ::fcntl(line, F_GETFD);
  if (flags < 0 || ::fcntl(line, F_SETFD, flags | FD_CLOEXEC) != 0) {
    return CallerSocketUse::NotASocket;
  }
  CallerOutput& output = Output();
  if (output.descriptor != STDOUT_FILENO && output.descriptor != callerSocket) {
    ::close(output.descriptor);
  }
  output = CallerOutput{true, line, false};
  callerSocket = line;
  socketBytes = SocketBytes{};
  return CallerSocketUse::Socket;
}

void DropCallerSocket() {
  callerSocket = -1;
  socketBytes = SocketBytes{};
  Output() = StandardOutputLine();
}

bool SendToCaller(std::string_view bytes, int milliseconds) {
  CallerOutput& output = Output();
  if (output.gone) return false;
  const long deadline = MillisecondsNow() + milliseconds;
  while (!bytes.empty()) {
    const ssize_t sent = output.socket ? ::send(output.descriptor, bytes.data(), bytes.size(),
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
        pollfd room{output.descriptor, POLLOUT, 0};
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
  if (modeChanged || callerSocket >= 0 || ::tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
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
  if (socketBytes.next < socketBytes.end) {
    byte = socketBytes.bytes[socketBytes.next++];
    return CallerRead::Byte;
  }
  const long deadline = MillisecondsNow() + milliseconds;
  for (;;) {
    // Once the host asked to stop, the keys already typed are still taken
    // (the caller's /S among them); then the input counts as closed.
    const bool stopping = HostStopRequested();
    const long left = stopping ? 0 : deadline - MillisecondsNow();
    if (left <= 0 && !stopping) return CallerRead::TimedOut;
    pollfd input{InputDescriptor(), POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return CallerRead::Closed;
    }
    if (ready == 0) {
      if (stopping) return CallerRead::Closed;
      continue;
    }
    const ssize_t got = ReadReady(byte);
    if (got == 1) return CallerRead::Byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return CallerRead::Closed;  // end of input, or a terminal that hung up (EIO)
  }
}

}  // namespace corvanto
