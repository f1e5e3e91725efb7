#include "platform/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <vector>

#include "platform/Console.h"
#include "platform/posix/FaultFromErrno.h"

namespace corvanto {

namespace {

// Linux takes no single argument longer than 32 pages (MAX_ARG_STRLEN);
// other systems take at least as much within their ARG_MAX.
constexpr std::size_t kLongestArgument = 32 * 4096 - 1;

}  // namespace

std::size_t LongestChildCommandTail(const std::string&) { return kLongestArgument; }

int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail, ChildStreams streams, std::string* output) {
  return RunChildProgramHolding(program, directory, commandTail, FileHandle{}, streams, output);
}

namespace {

// The descriptors the child's standard streams come from: -1 keeps this
// process's own.
struct StreamSources {
  int input = -1;
  int output = -1;
  int error = -1;
};

// The child's end after a failed exec: one byte through the report pipe,
// so that the parent tells a failed start from the program's own status.
[[noreturn]] void TellFailedStart(int reporter) {
  const char failed = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(reporter, &failed, 1);
  ::_exit(127);
}

// The child's side of the fork: the streams, the held lock and the
// directory, then the program; a failed start is told through `report`.
[[noreturn]] void StartInChild(const std::string& program, std::vector<char*>& argv,
                               const std::string& place, FileHandle held,
                               const StreamSources& sources, const int report[2]) {
  // The program gets the default handling of the signals the caller's
  // questionnaire ignored.
  ::signal(SIGHUP, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  if (held.value >= 0) ::fcntl(static_cast<int>(held.value), F_SETFD, 0);
  ::close(report[0]);
  const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  const int from[] = {sources.input, sources.output, sources.error};
  for (int stream = 0; stream < 3; ++stream) {
    if (from[stream] >= 0 && ::dup2(from[stream], targets[stream]) < 0) ::_exit(127);
  }
  if (::chdir(place.c_str()) == 0) ::execv(program.c_str(), argv.data());
  TellFailedStart(report[1]);
}

// What the child writes, until it closes its side: the first
// kCapturedOutputLimit bytes kept.
void CollectOutput(int reader, std::string* output) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output && output->size() < kCapturedOutputLimit) {
      output->append(
          buffer, std::min(static_cast<std::size_t>(got), kCapturedOutputLimit - output->size()));
    }
  }
  ::close(reader);
}

// The parent's side: whether the start failed, the child's output, then
// its end.
int AwaitChild(pid_t child, int reportReader, int outputReader, std::string* output) {
  char failed = 0;
  ssize_t got;
  while ((got = ::read(reportReader, &failed, 1)) < 0 && errno == EINTR) {
  }
  ::close(reportReader);
  if (outputReader >= 0) CollectOutput(outputReader, output);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (got == 1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// A pipe whose two ends close when a program starts.
bool OpenPipe(int ends[2]) {
  if (::pipe(ends) != 0) return false;
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

void CloseAll(std::initializer_list<int> descriptors) {
  for (const int descriptor : descriptors) {
    if (descriptor >= 0) ::close(descriptor);
  }
}

}  // namespace

int RunChildProgramHolding(const std::string& program, const std::string& directory,
                           const std::string& commandTail, FileHandle held, ChildStreams streams,
                           std::string* output) {
  // Everything the child needs is built before the fork.
  std::string place;
  if (HostPath(directory, place) != FileFault::None) return -1;
  std::string name = program;
  std::string tail = commandTail;
  std::vector<char*> argv{name.data()};
  if (!tail.empty()) argv.push_back(tail.data());
  argv.push_back(nullptr);

  const int nullDevice =
      streams != ChildStreams::Shared ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (streams != ChildStreams::Shared && nullDevice < 0) return -1;
  int captured[2] = {-1, -1};
  // The child reports a failed start through a pipe that a successful exec
  // closes, so any exit status of the program itself stays its own.
  int report[2] = {-1, -1};
  if ((streams == ChildStreams::OutputCaptured && !OpenPipe(captured)) || !OpenPipe(report)) {
    CloseAll({nullDevice, captured[0], captured[1], report[0]});
    return -1;
  }
  StreamSources sources{nullDevice, nullDevice, nullDevice};
  if (streams == ChildStreams::OutputCaptured) {
    sources.output = captured[1];
    sources.error = StandardErrorIsStandardOutput() ? captured[1] : -1;
  }
  const pid_t child = ::fork();
  if (child == 0) StartInChild(program, argv, place, held, sources, report);
  CloseAll({report[1], nullDevice, captured[1]});
  if (child < 0) {
    CloseAll({report[0], captured[0]});
    return -1;
  }
  return AwaitChild(child, report[0], captured[0], output);
}

int RunUserProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -1;
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int report[2];
  if (!OpenPipe(report)) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::close(report[0]);
    ::execvp(argv[0], argv.data());
    TellFailedStart(report[1]);
  }
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return -1;
  }
  // The terminal's interrupt and quit keys are the program's while it runs
  // (an editor takes Ctrl-C as a key of its own); they neither end this
  // process nor count as a host's stop.
  struct sigaction ignore {
  }, interrupt{}, quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &interrupt);
  ::sigaction(SIGQUIT, &ignore, &quit);
  const int status = AwaitChild(child, report[0], -1, nullptr);
  ::sigaction(SIGINT, &interrupt, nullptr);
  ::sigaction(SIGQUIT, &quit, nullptr);
  return status;
}

}  // namespace corvanto
