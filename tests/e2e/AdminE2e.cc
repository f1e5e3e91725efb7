#include "e2e/AdminE2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvanto {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("RunAdminIn: " + what + ": " + std::strerror(errno));
}

}  // namespace

AdminResult RunAdminIn(const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments, const std::string& program) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string workingDirectory = directory.string();
  const int nullDevice = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nullDevice < 0) Fail("open /dev/null");
  int output[2], error[2];
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) Fail("pipe");
  const pid_t child = ::fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
    if (::dup2(nullDevice, STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0 ||
        ::dup2(error[1], STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(nullDevice);
  ::close(output[1]);
  ::close(error[1]);
  AdminResult result;
  pollfd streams[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
  std::string* into[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int index = 0; index < 2; ++index) {
      if (streams[index].fd < 0 || streams[index].revents == 0) continue;
      const ssize_t got = ::read(streams[index].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[index]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(streams[index].fd);
        streams[index].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  result.exitStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                            : -1;
  return result;
}

void PostArticle(const TempDir& node, const std::string& subject,
                 const std::vector<std::string>& body, const std::vector<std::string>& switches) {
  std::string answer = subject + "\r\n";
  for (const std::string& line : body) answer += line + "\r\n";
  node.Write("CORVANTO.ASW", answer);
  const ProgramResult run = RunDoorIn(node, switches);
  ASSERT_EQ(0, run.exitStatus) << run.standardOutput;
}

}  // namespace corvanto
