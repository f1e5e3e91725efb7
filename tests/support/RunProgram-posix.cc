/*
 * Runs other programs for the tests and gathers their output and exit status. StartProgram forks a
 * child with pipes or the null device on its standard streams, and the RunningProgram it returns
 * reads the pipes to their ends and then waits for the child. ProgramOnTerminal runs the child on
 * a pseudo-terminal instead, where a test types keys and waits for text. In both cases a negative
 * status_ means that the child has not been waited for yet, and this guards against signalling or
 * waiting for a process that is gone.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/RunProgram.h"

namespace corvanto {

const std::string_view kTextLineEnd = "\n";

namespace {

using Clock = std::chrono::steady_clock;

// The reason comes from errno, so this suits only calls that set it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("RunProgram: " + what + ": " + std::strerror(errno));
}

// Negative stands for "no descriptor", so callers can pass ends that were never opened.
void CloseQuietly(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

// An ordinary exit gives its own code; death by a signal gives 128 plus its number, so SIGKILL (9)
// becomes 137.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The words of argv, made before fork: between fork and exec only
// async-signal-safe calls are allowed (the test process has threads).
struct Argv {
  std::vector<std::string> words;
  std::vector<char*> pointers;

  Argv(const std::string& program, const std::vector<std::string>& arguments) {
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into `words`, so they are taken only after the last word is in; growing
    // the vector later, or copying the struct, would leave them pointing at the wrong strings.
    for (std::string& word : words) pointers.push_back(word.data());
    // execv finds the end of the list by this null.
    pointers.push_back(nullptr);
  }
};

}  // namespace

RunningProgram::~RunningProgram() {
  // A child that nobody waited for is killed first, so that Finish cannot block on one that still
  // runs, and is then reaped so that no zombie stays.
  if (process_ > 0 && status_ < 0) {
    Kill();
    try {
      (void)Finish();
    } catch (const std::exception&) {
      // A destructor tells nobody; the process is gone or beyond reach.
    }
  }
  // After a completed Finish both are -1 and nothing is closed twice.
  CloseQuietly(static_cast<int>(output_));
  CloseQuietly(static_cast<int>(error_));
}

void KillThisProcess() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();  // the signal is on its way
}

void RunningProgram::Kill() {
  // Once the child is reaped the system may give its number to another process, so the status is
  // checked first. A process of 0 would address the caller's own group.
  if (process_ > 0 && status_ < 0) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

int RunningProgram::StatusIfEnded() {
  if (status_ >= 0 || process_ <= 0) return status_;
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs. A child can be reaped only once, so the
  // status is kept for later calls and for Finish.
  if (::waitpid(static_cast<pid_t>(process_), &status, WNOHANG) == process_) {
    status_ = StatusOf(status);
  }
  return status_;
}

void RunningProgram::DrainOutput() {
  // Both pipes are read to their ends before the wait, so a child that
  // writes more than a pipe holds is never left blocked.
  pollfd streams[2] = {{static_cast<int>(output_), POLLIN, 0},
                       {static_cast<int>(error_), POLLIN, 0}};
  std::string* into[2] = {&collected_, &collectedError_};
  int open = (output_ >= 0) + (error_ >= 0);
  char buffer[65536];
  while (open > 0) {
    if (::poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int index = 0; index < 2; ++index) {
      // Any event leads to a read, not just POLLIN: a hang-up without data shows as a read of 0
      // bytes.
      if (streams[index].fd < 0 || streams[index].revents == 0) continue;
      const ssize_t got = ::read(streams[index].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[index]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(streams[index].fd);
        streams[index].fd = -1;  // poll passes over a negative descriptor
        --open;
      }
    }
  }
  // The descriptors were closed in the loop; -1 keeps the destructor from closing them again.
  output_ = -1;
  error_ = -1;
}

ProgramResult RunningProgram::Finish() {
  DrainOutput();
  // Skipped when StatusIfEnded has already reaped the child, as a second waitpid would fail.
  if (status_ < 0 && process_ > 0) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0) {
      if (errno != EINTR) Fail("waitpid");
    }
    status_ = StatusOf(status);
  }
  // The texts are moved out, so they can be had from one call only.
  return ProgramResult{status_, std::move(collected_), std::move(collectedError_)};
}

RunningProgram StartProgram(const std::string& program, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments, StandardInput standardInput,
                            StandardOutput standardOutput, StandardError standardError) {
  Argv argv(program, arguments);
  const std::string workingDirectory = directory.string();

  // Opened for both directions, as it may serve as standard input and as standard output.
  const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullDevice < 0) Fail("open /dev/null");
  int output[2] = {-1, -1};
  // Both ends close at exec from the start, so a door that another thread
  // starts meanwhile never holds this pipe open; the child keeps only its
  // copy on 1.
  if (standardOutput == StandardOutput::Collected && ::pipe2(output, O_CLOEXEC) != 0) {
    CloseQuietly(nullDevice);
    Fail("pipe");
  }
  const int outputEnd = output[1] >= 0 ? output[1] : nullDevice;
  int error[2] = {-1, -1};
  if (standardError == StandardError::Collected && ::pipe2(error, O_CLOEXEC) != 0) {
    CloseQuietly(nullDevice);
    CloseQuietly(output[0]);
    CloseQuietly(output[1]);
    Fail("pipe");
  }

  const pid_t child = ::fork();
  if (child < 0) {
    CloseQuietly(nullDevice);
    CloseQuietly(output[0]);
    CloseQuietly(output[1]);
    CloseQuietly(error[0]);
    CloseQuietly(error[1]);
    Fail("fork");
  }
  // Failures from here on leave through _exit, which runs none of the exit handlers inherited from
  // the parent and flushes none of its buffers. The parent learns of them only by the exit status.
  if (child == 0) {
    // dup2 clears close-on-exec on the copies it makes, and on them alone.
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(kNotStartedStatus);
    if (standardInput == StandardInput::NullDevice) {
      if (::dup2(nullDevice, STDIN_FILENO) < 0) ::_exit(kNotStartedStatus);
    } else {
      ::close(STDIN_FILENO);
    }
    if (::dup2(outputEnd, STDOUT_FILENO) < 0) ::_exit(kNotStartedStatus);
    // Unless it is collected, the child keeps the standard error of this process.
    if (error[1] >= 0 && ::dup2(error[1], STDERR_FILENO) < 0) ::_exit(kNotStartedStatus);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(kNotStartedStatus);
  }
  CloseQuietly(nullDevice);
  // The parent has to give up its write ends, or DrainOutput would never see the end of the pipes.
  CloseQuietly(output[1]);
  CloseQuietly(error[1]);
  return RunningProgram(child, output[0], -1, error[0]);
}

ProgramOnTerminal::ProgramOnTerminal(const std::string& program,
                                     const std::filesystem::path& directory,
                                     const std::vector<std::string>& arguments,
                                     const Environment& environment) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0) {
    Fail("posix_openpt");
  }
  // Copied at once, because ptsname returns a buffer that a later call may overwrite.
  const std::string slaveName = ::ptsname(terminal_);
  // Standard error goes to a file that nobody has to drain.
  char errorName[] = "/tmp/corvanto-stderr.XXXXXX";
  // Fills in the X characters of the name. The name is unlinked right afterwards, so no file is
  // left behind, while the data stays reachable through the descriptor.
  errorFile_ = ::mkostemp(errorName, O_CLOEXEC);
  if (errorFile_ < 0) Fail("mkostemp");
  ::unlink(errorName);
  Argv argv(program, arguments);
  const std::string workingDirectory = directory.string();
  const pid_t child = ::fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    ::setpgid(0, 0);
    const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(kNotStartedStatus);
    termios mode{};  // the program's bytes as they are, without CR added
    ::tcgetattr(slave, &mode);
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(errorFile_, STDERR_FILENO);
    ::close(slave);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(kNotStartedStatus);
  }
  ::setpgid(child, child);  // as the child does, whichever comes first
  // There is no pipe to drain here: output is read from the terminal and errors from the file.
  program_ = RunningProgram(child, -1);
}

// The constructor made the child the leader of its own group, so the negated process number
// reaches the child and its descendants in that group but not the tests.
void ProgramOnTerminal::SendSignal(int signal, bool wholeGroup) {
  const pid_t process = static_cast<pid_t>(program_.process());
  if (program_.StatusIfEnded() >= 0 || process <= 0) return;
  ::kill(wholeGroup ? -process : process, signal);
}

ProgramOnTerminal::~ProgramOnTerminal() {
  // Finish waits without a time limit, so the child has to be killed before it.
  program_.Kill();
  (void)program_.Finish();
  CloseTerminal();
  CloseQuietly(errorFile_);
}

std::string ProgramOnTerminal::errorOutput() const {
  std::string bytes;
  char block[4096];
  for (off_t at = 0;;) {
    // pread leaves the file offset alone. The child shares that offset, so reading here while it
    // still runs does not shift where it writes.
    const ssize_t got = ::pread(errorFile_, block, sizeof block, at);
    if (got <= 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(got));
    at += got;
  }
}

// Searches everything received so far, so text that came before the call counts at once. What is
// read stays in output_ for later searches.
bool ProgramOnTerminal::WaitForText(const std::string& text, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (output_.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || terminal_ < 0) return false;
    pollfd terminal{terminal_, POLLIN, 0};
    // A timeout or an interruption goes back to the top, where the time left decides.
    if (::poll(&terminal, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[256];
    const ssize_t got = ::read(terminal_, bytes, sizeof bytes);
    if (got <= 0) return false;
    output_.append(bytes, static_cast<std::size_t>(got));
  }
  return true;
}

bool ProgramOnTerminal::Type(char key) { return Type(std::string(1, key)); }

bool ProgramOnTerminal::Type(const std::string& keys) {
  for (std::size_t done = 0; done < keys.size();) {
    // A write may take only part of the keys; the rest follows in the next round.
    const ssize_t written = ::write(terminal_, keys.data() + done, keys.size() - done);
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

void ProgramOnTerminal::CloseTerminal() {
  CloseQuietly(terminal_);
  // Marks the terminal as gone: WaitForText then gives false, ExitWithin sleeps instead of
  // reading, and the destructor closes nothing twice.
  terminal_ = -1;
}

int ProgramOnTerminal::ExitWithin(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (terminal_ >= 0) {
      // Waits up to 50 ms for text that is not expected. A child blocked on a full terminal would
      // never end, so its output is read while waiting.
      WaitForText("\x01never", 0.05);  // keeps the terminal drained
    } else {
      ::usleep(50'000);
    }
    const int status = program_.StatusIfEnded();
    if (status >= 0) return status;
  }
  // The child still ran at the last look; it is neither killed nor reaped here.
  return -1;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name)) {
  ::setenv(name_.c_str(), value.c_str(), 1);
}

// Removes the variable whatever it held before the constructor.
ScopedEnvironment::~ScopedEnvironment() { ::unsetenv(name_.c_str()); }

}  // namespace corvanto
