// measure-run: the launcher through which `make bench` times a program. It
// starts COMMAND with the launcher's own standard streams, waits for it, and
// writes one line to REPORT: the wall time from start to end in microseconds,
// the command's peak resident memory in KiB (ru_maxrss from wait4), and its
// exit status (128 + the signal number if a signal ended it).
//
//   measure-run REPORT COMMAND [ARGUMENT]...
//
// Exits with the command's status, or 127 when it cannot be started. The
// launcher is kept to the C library so that what it holds at the fork, which
// the kernel counts into the child's peak, stays a few hundred KiB. POSIX only.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

long long NowInMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure-run REPORT COMMAND [ARGUMENT]...\n");
    return 2;
  }
  const char* report = argv[1];
  char** command = argv + 2;

  const long long started = NowInMicroseconds();
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "measure-run: cannot fork: %s\n", std::strerror(errno));
    return 127;
  }
  if (child == 0) {
    ::execvp(command[0], command);
    std::fprintf(stderr, "measure-run: cannot run %s: %s\n", command[0], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "measure-run: cannot wait: %s\n", std::strerror(errno));
      return 127;
    }
  }
  const long long elapsed = NowInMicroseconds() - started;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::FILE* out = std::fopen(report, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "measure-run: cannot create %s: %s\n", report, std::strerror(errno));
    return 127;
  }
  std::fprintf(out, "%lld %ld %d\n", elapsed, usage.ru_maxrss, exitStatus);
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "measure-run: cannot write %s: %s\n", report, std::strerror(errno));
    return 127;
  }
  return exitStatus;
}
