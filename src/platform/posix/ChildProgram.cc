#include "platform/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/FaultFromErrno.h"

namespace corvanto {

namespace {

// Linux takes no single argument longer than 32 pages (MAX_ARG_STRLEN);
// other systems take at least as much within their ARG_MAX.
constexpr std::size_t kLongestArgument = 32 * 4096 - 1;

}  // namespace

std::size_t LongestChildCommandTail(const std::string&) { return kLongestArgument; }

int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail, ChildStreams streams) {
  return RunChildProgramHolding(program, directory, commandTail, FileHandle{}, streams);
}

namespace {

// The child's side of the fork: the streams, the held lock and the
// directory, then the program; a failed start is told through `report`.
[[noreturn]] void StartInChild(const std::string& program, std::vector<char*>& argv,
                               const std::string& place, FileHandle held, int nullDevice,
                               const int report[2]) {
  // The program gets the default handling of the signals the caller's
  // questionnaire ignored.
  ::signal(SIGHUP, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  if (held.value >= 0) ::fcntl(static_cast<int>(held.value), F_SETFD, 0);
  ::close(report[0]);
  if (nullDevice >= 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (::dup2(nullDevice, stream) < 0) ::_exit(127);
    }
  }
  if (::chdir(place.c_str()) == 0) ::execv(program.c_str(), argv.data());
  const char failed = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(report[1], &failed, 1);
  ::_exit(127);
}

// The parent's side: whether the start failed, then the child's end.
int AwaitChild(pid_t child, int reportReader) {
  char failed = 0;
  ssize_t got;
  while ((got = ::read(reportReader, &failed, 1)) < 0 && errno == EINTR) {
  }
  ::close(reportReader);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (got == 1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

int RunChildProgramHolding(const std::string& program, const std::string& directory,
                           const std::string& commandTail, FileHandle held, ChildStreams streams) {
  // Everything the child needs is built before the fork.
  std::string place;
  if (HostPath(directory, place) != FileFault::None) return -1;
  std::string name = program;
  std::string tail = commandTail;
  std::vector<char*> argv{name.data()};
  if (!tail.empty()) argv.push_back(tail.data());
  argv.push_back(nullptr);

  // The child reports a failed start through a pipe that a successful exec
  // closes, so any exit status of the program itself stays its own.
  int report[2];
  const int nullDevice =
      streams == ChildStreams::NullDevice ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (streams == ChildStreams::NullDevice && nullDevice < 0) return -1;
  if (::pipe(report) != 0) {
    if (nullDevice >= 0) ::close(nullDevice);
    return -1;
  }
  ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) StartInChild(program, argv, place, held, nullDevice, report);
  ::close(report[1]);
  if (nullDevice >= 0) ::close(nullDevice);
  if (child < 0) {
    ::close(report[0]);
    return -1;
  }
  return AwaitChild(child, report[0]);
}

}  // namespace corvanto
