#include "platform/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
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

extern "C" char** environ;

namespace corvanto {
namespace {

// How long a detached program that ignores its end is given before it is
// killed, and how often the watcher looks.
constexpr int kDetachedGraceSeconds = 2;
constexpr long kWatchStepNanoseconds = 100L * 1000 * 1000;

// This process's environment with `added` over the variables of its names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& added) {
  std::vector<std::string> variables;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    const bool replaced = std::any_of(added.begin(), added.end(), [&](const std::string& given) {
      return given.compare(0, name.size(), name) == 0;
    });
    if (!replaced) variables.push_back(entry);
  }
  variables.insert(variables.end(), added.begin(), added.end());
  return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Standard streams on the null device and every other descriptor closed:
// the watcher holds none of the caller's line, the log or the locks.
void LeaveEverythingBehind() {
  const int nullDevice = ::open("/dev/null", O_RDWR);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (nullDevice >= 0) ::dup2(nullDevice, stream);
  }
  const long open = ::sysconf(_SC_OPEN_MAX);
  const int last = open > 0 && open < 65536 ? static_cast<int>(open) : 65536;
  for (int descriptor = STDERR_FILENO + 1; descriptor < last; ++descriptor) ::close(descriptor);
}

void Pause() {
  timespec step{0, kWatchStepNanoseconds};
  ::nanosleep(&step, nullptr);
}

// Waits up to `steps` looks for `program`; true with `status` once it ended.
bool WaitSteps(pid_t program, long steps, int& status) {
  for (long step = 0; step < steps; ++step) {
    const pid_t ended = ::waitpid(program, &status, WNOHANG);
    if (ended == program) return true;
    if (ended < 0 && errno != EINTR) return false;
    Pause();
  }
  return false;
}

// The watcher's part: starts the program, waits for it within the limit,
// ends it past the limit; its end as StartDetachedProgram reports it.
int WatchProgram(std::vector<char*>& argv, std::vector<char*>& envp, int limitSeconds) {
  int report[2];
  if (!OpenPipe(report)) return kDetachedNotStarted;
  const pid_t program = ::fork();
  if (program < 0) return kDetachedNotStarted;
  if (program == 0) {
    ::setpgid(0, 0);
    for (const int number : {SIGHUP, SIGPIPE, SIGINT, SIGQUIT, SIGTERM}) ::signal(number, SIG_DFL);
    ::close(report[0]);
    ::execve(argv[0], argv.data(), envp.data());
    TellFailedStart(report[1]);
  }
  ::setpgid(program, program);
  ::close(report[1]);
  char failed = 0;
  while (::read(report[0], &failed, 1) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  int status = 0;
  const long stepsPerSecond = 1000L * 1000 * 1000 / kWatchStepNanoseconds;
  if (!WaitSteps(program, limitSeconds * stepsPerSecond, status)) {
    ::kill(-program, SIGTERM);
    if (!WaitSteps(program, kDetachedGraceSeconds * stepsPerSecond, status)) {
      ::kill(-program, SIGKILL);
      while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return kDetachedStoppedAtLimit;
  }
  if (failed == 1) return kDetachedNotStarted;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kDetachedNotStarted;
}

}  // namespace

bool StartDetachedProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, int limitSeconds,
                          const std::function<void(int status)>& report) {
  if (arguments.empty()) return false;
  // Everything the children need is built before the fork.
  std::vector<std::string> words = arguments;
  std::vector<std::string> variables = EnvironmentWith(environment);
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(variables);
  const pid_t first = ::fork();
  if (first < 0) return false;
  if (first == 0) {
    // The first child leaves at once, so this process waits for nothing
    // and the watcher, its child, is nobody's to wait for.
    ::setsid();
    LeaveEverythingBehind();
    const pid_t watcher = ::fork();
    if (watcher != 0) ::_exit(watcher < 0 ? 1 : 0);
    const int status = WatchProgram(argv, envp, limitSeconds);
    if (status != 0 && report) report(status);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(first, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace corvanto
