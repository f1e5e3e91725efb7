// A host that hands a door the caller's socket, as DOOR32 hosts do: it
// listens on a loopback port (written to standard output as one line),
// takes one connection, writes DOOR32.SYS (comm type 2 on line 1, the
// handle on line 2) into the directory, and runs the program there with
// its standard streams on /dev/null and the socket inherited. It ends with
// the program's status.
//
// Usage: door32-launcher [--streams] DIRECTORY PROGRAM [ARGUMENTS...]
//   --streams  the host stands between instead: the connection is the
//              program's standard input and output, and line 2 names a
//              descriptor that is open in the program but is no socket.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kAcceptMilliseconds = 30 * 1000;

int Listen() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("door32-launcher: listen");
    std::exit(120);
  }
  std::printf("%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);
  return listener;
}

// The caller's connection, inheritable, as a host keeps it for the door.
int AcceptCaller(int listener) {
  pollfd waiting{listener, POLLIN, 0};
  if (::poll(&waiting, 1, kAcceptMilliseconds) != 1) {
    std::fprintf(stderr, "door32-launcher: nobody called\n");
    std::exit(121);
  }
  const int connection = ::accept(listener, nullptr, nullptr);
  if (connection < 0) {
    std::perror("door32-launcher: accept");
    std::exit(121);
  }
  ::close(listener);
  return connection;
}

void WriteDoor32Sys(const std::string& directory, int handle) {
  std::ofstream file(directory + "/DOOR32.SYS", std::ios::binary);
  for (const std::string& line :
       {std::string("2"), std::to_string(handle), std::string("38400"), std::string("Test BBS"),
        std::string("1"), std::string("John Smith"), std::string("SPARKY"), std::string("30"),
        std::string("60"), std::string("1"), std::string("1")}) {
    file << line << "\r\n";
  }
}

[[noreturn]] void RunDoor(const std::string& directory, std::vector<char*>& argv, int connection,
                          bool streams) {
  const int nullDevice = ::open("/dev/null", O_RDWR);
  if (nullDevice < 0 || ::chdir(directory.c_str()) != 0) ::_exit(122);
  ::dup2(streams ? connection : nullDevice, STDIN_FILENO);
  ::dup2(streams ? connection : nullDevice, STDOUT_FILENO);
  ::dup2(nullDevice, STDERR_FILENO);
  // The number the drop file names is still open, but no socket.
  if (streams) ::dup2(nullDevice, connection);
  ::close(nullDevice);
  ::execv(argv[0], argv.data());
  ::_exit(123);
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  const bool streams = at < argc && std::string(argv[at]) == "--streams";
  if (streams) ++at;
  if (argc - at < 2) {
    std::fprintf(stderr, "usage: door32-launcher [--streams] DIRECTORY PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const std::string directory = argv[at];
  std::vector<char*> program(argv + at + 1, argv + argc);
  program.push_back(nullptr);

  const int connection = AcceptCaller(Listen());
  WriteDoor32Sys(directory, connection);
  const pid_t child = ::fork();
  if (child == 0) RunDoor(directory, program, connection, streams);
  // The door alone holds the connection from here on, so the caller sees
  // it close when the door ends.
  ::close(connection);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 124;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
