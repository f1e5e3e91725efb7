// Who may post, by the board's rules file and corvanto-post's options:
// callers through the built corvanto-post on a pseudo-terminal, and on a
// real loopback socket for the rules that go by the caller's address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;
const std::string kArticle = "Net meeting\rAt the library at 7.\r/S\r";
constexpr int kRefused = 3;

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A DORINFO1.DEF that names the sysop Sam Jones and no caller, so that the
// caller is asked for the name.
std::string NamelessDorInfo() {
  return Lines(
      {"Test BBS", "Sam", "Jones", "COM1", "0 BAUD,N,8,1", "0", "", "", "", "1", "30", "60"});
}

// One step of a call: wait for `prompt`, then type `keys`.
struct Step {
  std::string prompt;
  std::string keys;
};

// A node whose board has the rules file `rules` (none where empty).
class RulesNode {
 public:
  RulesNode(const std::string& rules, const std::string& dropName, const std::string& dropBytes) {
    fs::create_directories(start_.path() / "TXT");
    if (!rules.empty()) WriteBytes(start_.path() / "TXT" / "NEWS.RULES", rules);
    if (!dropName.empty()) WriteBytes(start_.path() / dropName, dropBytes);
  }

  // One call; its exit status, or -1 where a prompt never came.
  int Call(const std::vector<std::string>& options, const std::vector<Step>& steps,
           std::string& screen) {
    std::vector<std::string> arguments{"--charset", "cp437"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"5", "/TXTFILES(TXT)"});
    CallerOnTerminal caller(kPost, arguments, start_.path(), {{"TMPDIR", temp_.path().string()}});
    std::map<std::string, std::size_t> seen;
    for (const Step& step : steps) {
      // Each step waits for a prompt of its own, not one shown before.
      const std::size_t needed = ++seen[step.prompt];
      for (int waited = 0; CountOf(caller.output(), step.prompt) < needed; ++waited) {
        if (waited == 100) {
          screen = caller.output();
          return -1;
        }
        (void)caller.WaitForText(std::string(1, '\0') + step.prompt, 0.1);
      }
      caller.Type(step.keys);
    }
    const int status = caller.ExitWithin(30);
    screen = caller.output();
    log_ += caller.errorOutput();
    return status;
  }

  std::string Bulletin() const { return ReadBytes(start_.path() / "TXT" / "NEWS.ASC"); }
  const std::string& log() const { return log_; }
  const fs::path& start() const { return start_.path(); }

 private:
  TempDir start_;
  TempDir temp_;
  std::string log_;
};

const std::vector<Step> kPostsAsNamed = {{"Subject: ", kArticle}};

TEST(PostingRules, EachCallerIsRefusedBeforeTypingWithItsLineOrPosts) {
  struct Case {
    const char* what;
    std::string rules;  // NEWS.RULES
    std::string dropName;
    std::string dropBytes;
    std::vector<std::string> options;
    int earlierCalls;           // calls that post first, under the same rules
    std::vector<Step> steps;    // the last call
    const char* told;           // its line; nullptr: it posts
    std::size_t subjectsAsked;  // "Subject: " prompts of the last call
    std::size_t posted;         // articles on the board at the end
  };
  const std::vector<Step> typesSysop = {{"Your name: ", "  sYsOp \r"}, {"Subject: ", kArticle}};
  const std::vector<Step> typesSysopsName = {{"Your name: ", "SAM  jones\r"},
                                             {"Subject: ", kArticle}};
  const std::vector<Step> typesListedName = {{"Your name: ", "net admin\r"},
                                             {"Subject: ", kArticle}};
  const std::vector<Step> postsTwiceAtTheMenu = {{"Your choice: ", "P"},
                                                 {"Subject: ", kArticle},
                                                 {"Your choice: ", "P"},
                                                 {"Your choice: ", "L"}};
  const Case cases[] = {
      {"a level under the minimum",
       "min-level = 50\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {},
       0,
       kPostsAsNamed,
       "Posting news needs a security level of 50; yours is 30.",
       0,
       0},
      {"a level at the minimum",
       "min-level = 30\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {},
       0,
       kPostsAsNamed,
       nullptr,
       1,
       1},
      {"an option tightens the board's level",
       "min-level = 10\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {"--min-level", "31"},
       0,
       kPostsAsNamed,
       "Posting news needs a security level of 31; yours is 30.",
       0,
       0},
      {"a level over the minimum, by the option",
       "",
       "DOOR32.SYS",
       Door32Sys(),
       {"--min-level", "20"},
       0,
       kPostsAsNamed,
       nullptr,
       1,
       1},
      {"this program's own name typed in another case",
       "",
       "",
       "",
       {"--ask-name"},
       0,
       typesSysop,
       "The name sYsOp is reserved: news cannot be posted under it.",
       0,
       0},
      {"the drop file's sysop typed in another case",
       "",
       "DORINFO1.DEF",
       NamelessDorInfo(),
       {},
       0,
       typesSysopsName,
       "The name SAM  jones is reserved: news cannot be posted under it.",
       0,
       0},
      {"a name the rules reserve",
       "reserve = Net Admin\r\n",
       "",
       "",
       {"--ask-name"},
       0,
       typesListedName,
       "The name net admin is reserved: news cannot be posted under it.",
       0,
       0},
      {"this program's own name typed at the menu",
       "",
       "",
       "",
       {"--ask-name", "--menu"},
       0,
       {{"Your name: ", "SYSOP\r"}, {"Your choice: ", "L"}},
       "The name SYSOP is reserved: news cannot be posted under it.",
       0,
       0},
      {"a name the rules ban, from the drop file",
       "ban = JOHN SMITH\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {},
       0,
       kPostsAsNamed,
       "News posting is closed to this name.",
       0,
       0},
      {"the second post of a call past its limit",
       "posts-per-call = 1\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {"--menu"},
       0,
       postsTwiceAtTheMenu,
       "You have posted 1 article in this call, the most one call may post.",
       1,
       1},
      {"a post past the day's limit",
       "posts-per-day = 2\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {},
       2,
       kPostsAsNamed,
       "You have posted 2 articles today, the most one caller may post in a day.",
       0,
       2},
      {"a poster at the limit of the kept articles",
       "kept-per-poster = 2\r\n",
       "DOOR32.SYS",
       Door32Sys(),
       {},
       2,
       kPostsAsNamed,
       "You hold 2 articles of the news already, the most one poster may hold.",
       0,
       2},
      {"another poster beside one at the limit",
       "kept-per-poster = 2\r\n",
       "DOOR32.SYS",
       Door32Sys("Ann Lee"),
       {},
       0,
       kPostsAsNamed,
       nullptr,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RulesNode node(c.rules, c.dropName, c.dropBytes);
    std::string screen;
    for (int call = 0; call < c.earlierCalls; ++call) {
      ASSERT_EQ(0, node.Call(c.options, kPostsAsNamed, screen)) << screen;
    }
    std::vector<Step> steps = c.steps;
    // A refused caller never reaches the subject: the call ends at the line.
    if (c.told && c.subjectsAsked == 0) steps.pop_back();
    const int status = node.Call(c.options, steps, screen);
    EXPECT_EQ(c.subjectsAsked, CountOf(screen, "Subject: ")) << screen;
    if (c.told) {
      EXPECT_EQ(kRefused, status) << screen;
      EXPECT_EQ(1u, CountOf(screen, std::string("\r\n") + c.told + "\r\n")) << screen;
      EXPECT_NE(std::string::npos, node.log().find(": refused ")) << node.log();
    } else {
      EXPECT_EQ(0, status) << screen;
    }
    EXPECT_EQ(c.posted, CountOf(node.Bulletin(), "Net meeting")) << node.Bulletin();
  }
}

// Callers of one name on several nodes at once, each past the check before
// typing while none has saved yet: the limits are counted again as each
// article is saved, so exactly as many are saved as the rules allow, and
// the others are told that theirs is not saved, and why. An article that
// awaits the sysop counts as kept.
TEST(PostingRules, CallersAtOnceOnSeveralNodesPassNoLimitTogether) {
  struct Case {
    const char* what;
    std::string rules;
    const char* told;  // the line of each caller past the limit
    const char* kept;  // where the saved articles end up: the bulletin or the waiting room
  };
  const Case cases[] = {
      {"the day's limit", "posts-per-day = 2\r\n",
       "The article is not saved: you have posted 2 articles today, the most one caller may "
       "post in a day.",
       "NEWS.ASC"},
      {"the kept articles' limit", "kept-per-poster = 2\r\n",
       "The article is not saved: you hold 2 articles of the news already, the most one poster "
       "may hold.",
       "NEWS.ASC"},
      {"the kept articles' limit, with the articles held for the sysop",
       "kept-per-poster = 2\r\nhold = on\r\n",
       "The article is not saved: you hold 2 articles of the news already, the most one poster "
       "may hold.",
       "NEWS.WAIT"},
  };
  constexpr int kCallers = 5;
  constexpr std::size_t kAllowed = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    const fs::path textfiles = board.path() / "TXT";
    fs::create_directories(textfiles);
    WriteBytes(textfiles / "NEWS.RULES", c.rules);
    // The machine's settings say nothing of hold: the board's rules do.
    const fs::path settings = board.path() / "corvanto.conf";
    WriteBytes(settings, "");
    std::vector<std::unique_ptr<TempDir>> nodes;
    std::vector<std::unique_ptr<CallerOnTerminal>> callers;
    for (int node = 0; node < kCallers; ++node) {
      nodes.push_back(std::make_unique<TempDir>());
      WriteBytes(nodes.back()->path() / "DOOR32.SYS", Door32Sys());
      callers.push_back(std::make_unique<CallerOnTerminal>(
          kPost,
          std::vector<std::string>{"--charset", "cp437", "--textfiles", textfiles.string(), "5"},
          nodes.back()->path(),
          CallerOnTerminal::Environment{{"CORVANTO_CONFIG", settings.string()}}));
    }
    // Every caller is past the check before typing before any of them sends.
    for (auto& caller : callers) ASSERT_TRUE(caller->WaitForText("Subject: ", 10));
    for (auto& caller : callers) caller->Type(kArticle);
    std::size_t refused = 0;
    for (auto& caller : callers) {
      const int status = caller->ExitWithin(60);
      if (CountOf(caller->output(), std::string("\r\n") + c.told + "\r\n") == 1) {
        ++refused;
        EXPECT_EQ(kRefused, status) << caller->output();
      } else {
        EXPECT_NE(kRefused, status) << caller->output();
      }
    }
    EXPECT_EQ(kCallers - kAllowed, refused);
    if (std::string(c.kept) == "NEWS.ASC") {
      EXPECT_EQ(kAllowed, CountOf(ReadBytes(textfiles / "NEWS.ASC"), "Net meeting"));
    } else {
      EXPECT_EQ(kAllowed, TempDirListing(textfiles / "NEWS.WAIT").size());
    }
    const std::string trail = ReadBytes(textfiles / "NEWS.TRAIL");
    EXPECT_EQ(kAllowed, CountOf(trail, "\tposted\t")) << trail;
    EXPECT_EQ(kCallers - kAllowed, CountOf(trail, " was not saved\r\n")) << trail;
  }
}

// The board's trail as corvanto-admin lists it: who posted what and from
// where, and who was refused, and why.
TEST(PostingRules, TheTrailListsThePostsAndTheRefusals) {
  RulesNode node("posts-per-day = 1\r\n", "DOOR32.SYS", Door32Sys());
  std::string screen;
  ASSERT_EQ(0, node.Call({}, kPostsAsNamed, screen)) << screen;
  ASSERT_EQ(kRefused, node.Call({}, {}, screen)) << screen;
  const std::string nodeDirectory = node.start().string();
  const ProgramResult listed = RunProgram(kAdmin, node.start(), {"--textfiles", "TXT", "trail"});
  ASSERT_EQ(0, listed.exitStatus) << listed.standardOutput;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < listed.standardOutput.size();) {
    const std::size_t end = listed.standardOutput.find('\n', at);
    lines.push_back(listed.standardOutput.substr(at, end - at));
    at = end == std::string::npos ? listed.standardOutput.size() : end + 1;
  }
  ASSERT_EQ(2u, lines.size()) << listed.standardOutput;
  EXPECT_NE(std::string::npos, lines[0].find("  posted  \"John Smith\"")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find(nodeDirectory)) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("\"Net meeting\"")) << lines[0];
  EXPECT_NE(std::string::npos, lines[1].find("  refused \"John Smith\"")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("1 article posted today, the most one caller may post a day"))
      << lines[1];
  const ProgramResult refusals =
      RunProgram(kAdmin, node.start(), {"--textfiles", "TXT", "trail", "--refused"});
  EXPECT_EQ(lines[1] + "\n", refusals.standardOutput);
}

// A rules file with a line that is no rule lets nobody post, and says so
// where the sysop looks: the log and the board's check.
TEST(PostingRules, ARulesFileThatDoesNotReadStopsEveryPostAndCheckSaysWhy) {
  RulesNode node("", "DOOR32.SYS", Door32Sys());
  std::string screen;
  ASSERT_EQ(0, node.Call({}, kPostsAsNamed, screen)) << screen;
  WriteBytes(node.start() / "TXT" / "NEWS.RULES", "posts-per-day = 3\r\nposts per day = 3\r\n");
  EXPECT_EQ(1, node.Call({}, {}, screen)) << screen;
  EXPECT_NE(std::string::npos, screen.find("News posting is not available right now.")) << screen;
  const std::string where = "TXT/NEWS.RULES line 2";
  EXPECT_NE(std::string::npos, node.log().find(where + ": unknown setting posts per day"))
      << node.log();
  const ProgramResult check = RunProgram(kAdmin, node.start(), {"--textfiles", "TXT", "check"});
  EXPECT_EQ(1, check.exitStatus);
  EXPECT_NE(std::string::npos,
            check.standardOutput.find("line 2: unknown setting posts per day (known: min-level, "
                                      "reserve, ban, ban-address, proxy, posts-per-call, "
                                      "posts-per-day, kept-per-poster, hold): no caller can post "
                                      "until it is mended\n"))
      << check.standardOutput;
  // A rules file that is a link to nothing is no missing file: it was meant.
  fs::remove(node.start() / "TXT" / "NEWS.RULES");
  fs::create_symlink(node.start() / "shared" / "NEWS.RULES", node.start() / "TXT" / "NEWS.RULES");
  EXPECT_EQ(1, node.Call({}, {}, screen)) << screen;
  EXPECT_NE(std::string::npos, screen.find("News posting is not available right now.")) << screen;
  const ProgramResult linked = RunProgram(kAdmin, node.start(), {"--textfiles", "TXT", "check"});
  EXPECT_EQ(1, linked.exitStatus);
  EXPECT_NE(std::string::npos, linked.standardOutput.find(
                                   "TXT/NEWS.RULES is a symbolic link to nothing: no caller can "
                                   "post until it is mended\n"))
      << linked.standardOutput;
  // A trail in a link's place is neither read nor written: under a day's
  // limit nobody posts, and the check says why.
  fs::remove(node.start() / "TXT" / "NEWS.RULES");
  WriteBytes(node.start() / "TXT" / "NEWS.RULES", "posts-per-day = 3\r\n");
  fs::rename(node.start() / "TXT" / "NEWS.TRAIL", node.start() / "TRAIL");
  fs::create_symlink(node.start() / "TRAIL", node.start() / "TXT" / "NEWS.TRAIL");
  EXPECT_EQ(1, node.Call({}, {}, screen)) << screen;
  const ProgramResult trail = RunProgram(kAdmin, node.start(), {"--textfiles", "TXT", "check"});
  EXPECT_EQ(1, trail.exitStatus);
  EXPECT_NE(std::string::npos,
            trail.standardOutput.find("TXT/NEWS.TRAIL is a symbolic link, not the trail's file"))
      << trail.standardOutput;
}

// The caller's end of a loopback TCP connection, and corvanto-post on the
// other end as inetd starts it: the socket its standard input and output.
class SocketCall {
 public:
  explicit SocketCall(const std::vector<std::string>& options, bool ipv6 = false) {
    fs::create_directories(start_.path() / "TXT");
    const int family = ipv6 ? AF_INET6 : AF_INET;
    const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t size = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ipv6) {
      reinterpret_cast<sockaddr_in6*>(&address)->sin6_family = AF_INET6;
      reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr = in6addr_loopback;
    } else {
      reinterpret_cast<sockaddr_in*>(&address)->sin_family = AF_INET;
      reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      if (listener >= 0) ::close(listener);
      return;  // no loopback of this family: started() says so
    }
    caller_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(caller_, reinterpret_cast<sockaddr*>(&address), size) != 0) {
      throw std::runtime_error("no loopback connection");
    }
    const int served = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    std::vector<std::string> argv{kPost, "--telnet", "--ask-name", "--charset", "cp437"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"5", "/TXTFILES(TXT)"});
    std::vector<char*> raw;
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    const std::string log = (notes_.path() / "post.log").string();
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(served, STDIN_FILENO);
      ::dup2(served, STDOUT_FILENO);
      ::dup2(::open(log.c_str(), O_WRONLY | O_CREAT, 0600), STDERR_FILENO);
      if (::chdir(start_.path().c_str()) != 0) ::_exit(126);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    ::close(served);
  }
  ~SocketCall() {
    if (caller_ >= 0) ::close(caller_);
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  SocketCall(const SocketCall&) = delete;
  bool started() const { return child_ > 0; }
  SocketCall& operator=(const SocketCall&) = delete;

  void Send(const std::string& bytes) {
    [[maybe_unused]] const ssize_t sent = ::send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Reads until `text` came, the line closed or 10 seconds passed.
  bool WaitFor(const std::string& text) {
    for (int waited = 0; output_.find(text) == std::string::npos && waited < 100; ++waited) {
      pollfd input{caller_, POLLIN, 0};
      if (::poll(&input, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t got = ::recv(caller_, bytes, sizeof bytes, 0);
      if (got <= 0) break;
      output_.append(bytes, static_cast<std::size_t>(got));
    }
    return output_.find(text) != std::string::npos;
  }
  // The program's exit status once the caller hangs up.
  int HangUpAndFinish() {
    ::shutdown(caller_, SHUT_RDWR);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return output_; }
  std::string Log() const { return ReadBytes(notes_.path() / "post.log"); }
  std::string Trail() const { return ReadBytes(start_.path() / "TXT" / "NEWS.TRAIL"); }

 private:
  TempDir start_;
  TempDir notes_;
  int caller_ = -1;
  pid_t child_ = 0;
  std::string output_;
};

TEST(PostingRules, ACallerOnASocketIsRefusedByAddressAndAProxyIsTrustedOnlyWhereNamed) {
  const std::string fromDocumentation = "PROXY TCP4 192.0.2.9 127.0.0.1 40000 2323\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string first;   // what comes down the line first
    const char* told;    // nullptr: the caller is asked the name
    const char* caller;  // the address the trail holds
  };
  const Case cases[] = {
      {"a banned address",
       {"--ban-address", "127.0.0.1"},
       "",
       "News posting is closed to callers from your address.",
       "127.0.0.1"},
      {"a banned address at the menu, before the name",
       {"--menu", "--ban-address", "127.0.0.1"},
       "",
       "News posting is closed to callers from your address.",
       "127.0.0.1"},
      {"a banned network",
       {"--ban-address", "127.0.0.0/8"},
       "",
       "News posting is closed to callers from your address.",
       "127.0.0.1"},
      {"an address beside the banned one", {"--ban-address", "127.0.0.2"}, "", nullptr, nullptr},
      {"a banned address behind the named proxy",
       {"--proxy", "127.0.0.1", "--ban-address", "192.0.2.0/24"},
       fromDocumentation,
       "News posting is closed to callers from your address.",
       "192.0.2.9"},
      {"an address behind the named proxy that is not banned",
       {"--proxy", "127.0.0.1", "--ban-address", "127.0.0.1"},
       "PROXY TCP4 198.51.100.4 127.0.0.1 40000 2323\r\n",
       nullptr,
       nullptr},
      {"a PROXY line from a peer that is no named proxy",
       {"--proxy", "127.0.0.2", "--ban-address", "192.0.2.9"},
       fromDocumentation,
       nullptr,
       nullptr},
      {"the named proxy without its PROXY line",
       {"--proxy", "127.0.0.1"},
       "JOHN SMITH\r\n",
       "News posting is not open to this line.",
       "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SocketCall call(c.options);
    if (!c.first.empty()) call.Send(c.first);
    if (c.told) {
      EXPECT_TRUE(call.WaitFor(std::string(c.told) + "\r\n")) << call.output();
      EXPECT_EQ(std::string::npos, call.output().find("Your name: ")) << call.output();
      EXPECT_EQ(kRefused, call.HangUpAndFinish()) << call.Log();
      EXPECT_NE(std::string::npos, call.Log().find(std::string(" from ") + c.caller + ": "))
          << call.Log();
      EXPECT_NE(std::string::npos, call.Trail().find(std::string("\t") + c.caller + "\t"))
          << call.Trail();
    } else {
      EXPECT_TRUE(call.WaitFor("Your name: ")) << call.output() << call.Log();
      EXPECT_EQ(0, call.HangUpAndFinish()) << call.Log();
    }
  }
}

// The caller's IPv6 address is matched as the rules write it.
TEST(PostingRules, ACallerOverIpv6IsRefusedByItsAddress) {
  SocketCall call({"--ban-address", "::1/128"}, true);
  if (!call.started()) GTEST_SKIP() << "no IPv6 loopback here";
  EXPECT_TRUE(call.WaitFor("News posting is closed to callers from your address.\r\n"))
      << call.output();
  EXPECT_EQ(kRefused, call.HangUpAndFinish());
  EXPECT_NE(std::string::npos,
            call.Log().find("refused a caller from ::1: the address ::1 is banned"))
      << call.Log();
}

// A reader behind the named proxy: its PROXY line is taken off the line
// before the news, so none of it reaches the reader's keys.
TEST(PostingRules, AReadersProxyLineIsTakenBeforeTheNews) {
  SocketCall call({"--read", "--proxy", "127.0.0.1"});
  call.Send("PROXY TCP4 192.0.2.9 127.0.0.1 40000 2323\r\n");
  EXPECT_TRUE(call.WaitFor("No news has been posted yet.")) << call.output();
  EXPECT_EQ(0, call.HangUpAndFinish());
  EXPECT_NE(std::string::npos,
            call.Log().find("the caller comes through the proxy 127.0.0.1 from 192.0.2.9"))
      << call.Log();
}

}  // namespace
}  // namespace corvanto
