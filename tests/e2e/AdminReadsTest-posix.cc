#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// The bytes that a run of the tool with `arguments` in `directory` read
// through read(2) and its kin (the rchar of /proc/PID/io, read once it has
// ended and before it is reaped), or -1 where the system does not count them.
std::int64_t BytesReadBy(const fs::path& directory, const std::vector<std::string>& arguments) {
  const std::string program = CORVANTO_ADMIN_BINARY;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) return -1;
  std::ifstream io("/proc/" + std::to_string(child) + "/io");
  std::int64_t read = -1;
  for (std::string word; io >> word;) {
    if (word == "rchar:") io >> read;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << arguments[2];
  return read;
}

// The bulletin `name` with its articles over and over, `times` in all.
void Repeat(const fs::path& name, int times) {
  const std::string bytes = ReadBytes(name);
  const std::size_t header = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
  const std::size_t closing = bytes.rfind("\r\n", bytes.size() - 3) + 2;
  std::string grown = bytes.substr(0, header);
  for (int time = 0; time < times; ++time) grown += bytes.substr(header, closing - header);
  WriteBytes(name, grown + bytes.substr(closing));
}

// Each command reads each bulletin once to map it, and once more only what
// it shows or copies: checked by the bytes it read, on a board of many
// blocks, beyond what the tool reads without looking at the board. A
// second open reads a block (64 KiB) at least, whatever it wants of it.
TEST(AdminReads, EachCommandReadsTheBoardOnceAndOnceMoreOnlyForWhatItShowsOrWrites) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  fs::create_directory(node.path() / "TXT");
  for (int article = 1; article <= 60; ++article) {
    PostArticle(node, "Article number " + std::to_string(article),
                {"Its body, line one of " + std::to_string(article), "And a second line"},
                {"999", "/TXTFILES(TXT)"});
  }
  const fs::path board = node.path() / "TXT";
  Repeat(board / "NEWS.ANS", 20);
  Repeat(board / "NEWS.ASC", 20);
  const auto ansi = static_cast<std::int64_t>(fs::file_size(board / "NEWS.ANS"));
  const auto both = ansi + static_cast<std::int64_t>(fs::file_size(board / "NEWS.ASC"));
  const std::int64_t alone = BytesReadBy(node.path(), {"--textfiles", "TXT", "backups"});
  if (alone < 0) GTEST_SKIP() << "this system does not count the bytes a process reads";
  fs::copy(board, node.path() / "KEPT", fs::copy_options::recursive);

  struct Case {
    std::vector<std::string> command;
    std::int64_t most;  // bytes of the board it may read
    bool changes;
  };
  constexpr std::int64_t kBlock = 64 * 1024;
  constexpr std::int64_t kSettings = 4096;  // the board's own small files
  const Case cases[] = {
      {{"check"}, both + kBlock + kSettings, false},
      {{"list"}, both + ansi + kSettings, false},
      {{"show", "1"}, both + kBlock + kSettings, false},
      {{"html", "-o", (node.path() / "page.html").string()}, both + ansi + kSettings, false},
      {{"remove", "1"}, both + 2 * kBlock + kSettings, true},
      {{"remove", "1200"}, 2 * both + kSettings, true},
      {{"edit", "1", "--from", (node.path() / "EDITED.TXT").string()},
       2 * both + 3 * kBlock + kSettings,
       true},
  };
  node.Write("EDITED.TXT", "A new subject\r\nA new body\r\n");
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--textfiles", "TXT"};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    SCOPED_TRACE(c.command[0] + (c.command.size() > 1 ? " " + c.command[1] : ""));
    const std::int64_t read = BytesReadBy(node.path(), arguments) - alone;
    EXPECT_LE(read, c.most) << "the board holds " << both << " bytes";
    EXPECT_GE(read, both / 2);  // it did read the board
    if (c.changes) {
      fs::remove_all(board);
      fs::copy(node.path() / "KEPT", board, fs::copy_options::recursive);
    }
  }
}

}  // namespace
}  // namespace corvanto
