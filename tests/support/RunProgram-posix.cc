#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/RunProgram.h"

namespace corvanto {
namespace {

constexpr int kNotStarted = 127;
constexpr int kSignalBase = 128;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("RunProgram: " + what + ": " + std::strerror(errno));
}

void CloseQuietly(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments, StandardInput standardInput) {
  // Everything the child needs is made before fork: between fork and exec
  // only async-signal-safe calls are allowed (the test process has threads).
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string workingDirectory = directory.string();

  int nullDevice = -1;
  if (standardInput == StandardInput::NullDevice) {
    nullDevice = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullDevice < 0) Fail("open /dev/null");
  }
  int output[2];
  // Both ends close at exec from the start, so a door that another thread
  // starts meanwhile never holds this pipe open; the child keeps only its
  // copy on 1.
  if (::pipe2(output, O_CLOEXEC) != 0) {
    CloseQuietly(nullDevice);
    Fail("pipe");
  }

  const pid_t child = ::fork();
  if (child < 0) {
    CloseQuietly(nullDevice);
    CloseQuietly(output[0]);
    CloseQuietly(output[1]);
    Fail("fork");
  }
  if (child == 0) {
    // dup2 clears close-on-exec on the copies it makes, and on them alone.
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(kNotStarted);
    if (nullDevice >= 0) {
      if (::dup2(nullDevice, STDIN_FILENO) < 0) ::_exit(kNotStarted);
    } else {
      ::close(STDIN_FILENO);
    }
    if (::dup2(output[1], STDOUT_FILENO) < 0) ::_exit(kNotStarted);
    ::execv(argv[0], argv.data());
    ::_exit(kNotStarted);
  }

  CloseQuietly(nullDevice);
  ::close(output[1]);
  // The pipe is read to its end before the wait, so a child that writes more
  // than the pipe holds is never left blocked.
  ProgramResult result{0, {}};
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got > 0) {
      result.standardOutput.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(output[0]);
      ::waitpid(child, nullptr, 0);
      Fail("read");
    }
  }
  ::close(output[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitStatus = kSignalBase + WTERMSIG(status);
  } else {
    result.exitStatus = -1;
  }
  return result;
}

}  // namespace corvanto
