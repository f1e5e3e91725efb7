#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

using Clock = std::chrono::steady_clock;

// `corvanto-admin preview` on a pseudo-terminal that is its standard input
// and output, as in the sysop's shell.
class PreviewOnTerminal {
 public:
  explicit PreviewOnTerminal(const TempDir& node) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    const std::string slaveName = ::ptsname(master_);
    const std::string directory = node.path().string();
    const char* program = CORVANTO_ADMIN_BINARY;
    child_ = ::fork();
    if (child_ == 0) {
      const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
      if (slave < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
      termios mode{};
      ::tcgetattr(slave, &mode);
      mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
      ::tcsetattr(slave, TCSANOW, &mode);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::close(slave);
      ::close(master_);
      ::execl(program, program, "preview", "--ascii", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PreviewOnTerminal() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
  }

  // Reads what the preview shows until `text` appears or `seconds` pass.
  bool WaitForText(const std::string& text, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (output_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd readable{master_, POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  void Press(char key) { ASSERT_EQ(1, ::write(master_, &key, 1)); }
  int Wait() {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  std::string output_;
};

// The preview stops where the host would wait for the caller's Enter, and
// goes on at a key, the pause's "<┘" rubbed out as the caller sees it.
TEST(AdminPreview, WaitsOnTheSysopsTerminalWhereTheHostWaitsForEnter) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostArticle(node, "Earlier article", {"e"}, {"99", "/ENTERALL"});
  PostArticle(node, "Later article", {"l"}, {"99", "/ENTERALL"});
  PreviewOnTerminal preview(node);
  ASSERT_TRUE(preview.WaitForText("<\xE2\x94\x98", 10))
      << preview.output();  // <┘ at the first wait
  // Nothing past the first wait yet.
  EXPECT_FALSE(preview.WaitForText("Earlier article", 0.5)) << preview.output();
  EXPECT_NE(std::string::npos, preview.output().find("Later article"));
  preview.Press('\r');
  ASSERT_TRUE(preview.WaitForText("Earlier article", 10)) << preview.output();
  preview.Press('\r');
  EXPECT_EQ(0, preview.Wait());
  // The row of each wait is drawn again without the pause's glyphs.
  const std::string& shown = preview.output();
  const std::size_t redrawn = shown.find("\r", shown.find("<\xE2\x94\x98"));
  ASSERT_NE(std::string::npos, redrawn);
  EXPECT_EQ(std::string::npos,
            shown.substr(redrawn, shown.find('\n', redrawn) - redrawn).find("<"));
}

}  // namespace
}  // namespace corvanto
