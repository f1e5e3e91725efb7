// Each host page's configuration snippet, read from docs/hosts and run the
// way that host runs it: its macros filled in, its drop file as it writes
// it, its working directory, its way of splitting the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const fs::path kHosts = CORVANTO_HOST_DOCS;
const std::string kPost = CORVANTO_POST_BINARY;
const std::string kKeys = "Net meeting\rAt the library at 7.\r/S\r";

std::vector<std::string> SplitAtBlanks(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// One value of `key` in a snippet of "key: value", "key = value" or JSON.
std::string ValueOf(const std::string& snippet, const std::string& pattern) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(snippet, match, std::regex(pattern))) << pattern;
  return match.size() > 1 ? match[1].str() : "";
}

// A board's file tree under a test directory standing for /srv/bbs, with the
// installed program where the package puts it.
class Board {
 public:
  Board() = default;

  const fs::path& root() const { return root_.path(); }

  // The snippet's text with the package's paths moved into this tree.
  std::string Installed(const std::string& text) const {
    return ReplaceAll(ReplaceAll(text, "/usr/bin/corvanto-post", kPost), "/srv/bbs",
                      root().string());
  }

  fs::path Write(const std::string& where, const std::string& bytes) const {
    const fs::path file = root() / where;
    fs::create_directories(file.parent_path());
    WriteBytes(file, bytes);
    return file;
  }

  fs::path Directory(const std::string& where) const {
    fs::create_directories(root() / where);
    return root() / where;
  }

  // Runs `argv` on a terminal in `directory` as the scripted caller.
  int Run(const std::vector<std::string>& argv, const fs::path& directory) const {
    const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
    CallerOnTerminal caller(argv[0], arguments, directory, {{"TMPDIR", temp_.path().string()}});
    if (!caller.WaitForText("Subject: ", 10)) {
      ADD_FAILURE() << caller.output();
      return -2;
    }
    caller.Type(kKeys);
    const int status = caller.ExitWithin(30);
    EXPECT_EQ(0, status) << caller.output();
    return status;
  }

  bool Posted(const std::string& bulletin, const std::string& poster) const {
    const std::string bytes = ReadBytes(root() / bulletin);
    return bytes.find("Net meeting") != std::string::npos &&
           bytes.find("Posted by " + poster + " on ") != std::string::npos;
  }

  bool TempIsEmpty() const { return fs::is_empty(temp_.path()); }

 private:
  TempDir root_;
  TempDir temp_;
};

std::string Snippet(const std::string& name) { return ReadBytes(kHosts / name); }

TEST(HostSetup, Enigma) {
  const std::string snippet = Snippet("enigma/menu.hjson");
  for (const char* field : {"module: abracadabra", "dropFileType: DOOR32", "io: stdio",
                            "encoding: cp437", "\"{dropFilePath}\""}) {
    EXPECT_NE(std::string::npos, snippet.find(field)) << field;
  }
  Board board;
  const std::string installed = board.Installed(snippet);
  const std::string cmd = ValueOf(installed, R"re(cmd:\s*(\S+))re");
  const std::string argsText = ValueOf(installed, R"re(args:\s*\[([^\]]*)\])re");
  std::vector<std::string> argv{cmd};
  const std::regex quoted("\"([^\"]*)\"");
  for (std::sregex_iterator it(argsText.begin(), argsText.end(), quoted), end; it != end; ++it) {
    argv.push_back((*it)[1].str());
  }
  // ENiGMA writes DOOR32.SYS in drop/node<n>/ and runs the door, without a
  // shell, in the directory of its command.
  const fs::path dropFile = board.Write("enigma/drop/node1/DOOR32.SYS", Door32Sys());
  for (std::string& argument : argv) {
    argument = ReplaceAll(argument, "{dropFilePath}", dropFile.string());
  }
  board.Directory("news");
  board.Run(argv, board.Directory("usr/bin"));
  // The bulletin the read entry shows is the one the post entry wrote.
  const std::string art = ValueOf(snippet, R"re(art:\s*/srv/bbs/(\S+))re");
  EXPECT_TRUE(board.Posted(art, "John Smith")) << art;
  EXPECT_TRUE(board.TempIsEmpty());
}

// Synchronet's way with a native command line: the first 100 characters of
// it as written (LEN_CMD) are kept, then it is split at each blank, with no
// shell, and the specifiers are filled in.
std::vector<std::string> SynchronetArguments(const Board& board, const std::string& written,
                                             const fs::path& dropFile) {
  std::vector<std::string> argv;
  std::string word;
  // %z is the text directory; %> the caller's terminal's set, lower case.
  const std::string kept = ReplaceAll(written.substr(0, 100), "%z", "/srv/bbs/text/");
  for (const char byte : board.Installed(kept) + " ") {
    if (byte != ' ') {
      word += byte;
      continue;
    }
    argv.push_back(ReplaceAll(ReplaceAll(word, "%f", dropFile.string()), "%>", "utf-8"));
    word.clear();
  }
  return argv;
}

TEST(HostSetup, Synchronet) {
  const std::string snippet = Snippet("synchronet/xtrn.ini");
  EXPECT_EQ("12", ValueOf(snippet, R"re(\ntype\s*=\s*(\S+))re"));  // DOOR32.SYS
  const unsigned long settings =
      std::stoul(ValueOf(snippet, R"re(\nsettings\s*=\s*(\S+))re"), nullptr, 16);
  for (const unsigned long flag :
       {0x4000ul /* native */, 0x4ul /* standard I/O */, 0x1ul /* several nodes at once */}) {
    EXPECT_EQ(flag, settings & flag) << flag;
  }
  // Well under the 100 characters Synchronet keeps, as the sysop writes it.
  EXPECT_LE(ValueOf(snippet, R"re(\ncmd\s*=\s*([^\n]*))re").size(), 80u);
  Board board;
  // On Linux a native door's drop file ends its lines with LF alone.
  const fs::path dropFile =
      board.Write("node1/DOOR32.SYS", Door32Sys("John Smith", "SPARKY", "\n"));
  const std::string cmd = ValueOf(snippet, R"re(\ncmd\s*=\s*([^\n]*))re");
  // Synchronet runs nothing where the start-up directory is missing: the
  // page's own step makes it.
  const std::string startup = ValueOf(snippet, R"re(\nstartup_dir\s*=\s*([^\n]*))re");
  const std::string page = Snippet("synchronet.md");
  const std::string made = ValueOf(page, R"re(\nmkdir -p (\S+)\n)re");
  EXPECT_EQ(startup, made + "/");
  fs::create_directories(board.Installed(made));
  board.Directory("text/menu");
  board.Run(SynchronetArguments(board, cmd, dropFile), board.Installed(startup));
  EXPECT_TRUE(board.Posted("text/menu/NEWS.ANS", "John Smith"));
}

// What the page shows of its snippets is the snippets as they stand, their
// comment lines left out.
std::string WithoutComments(const std::string& text, const std::string& mark) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(mark, 0) != 0) kept += line + "\n";
  }
  return kept;
}

TEST(HostSetup, SynchronetPageShowsItsSnippets) {
  const std::string page = Snippet("synchronet.md");
  EXPECT_EQ(WithoutComments(Snippet("synchronet/xtrn.ini"), ";"),
            ValueOf(page, R"re(```ini\n([^`]*)```)re"));
  EXPECT_EQ(WithoutComments(Snippet("synchronet/corvanto-news.js"), "//"),
            ValueOf(page, R"re(```js\n([^`]*)```)re"));
}

// The page's display module, run by its second entry, shows text/menu/NEWS
// with the @ codes off, a flag it must take from sbbsdefs.js first.
TEST(HostSetup, SynchronetDisplayModule) {
  const std::string snippet = Snippet("synchronet/xtrn.ini");
  const std::string reader = snippet.substr(snippet.find("[prog:MAIN:CORVREAD]"));
  const std::string module = ValueOf(reader, R"re(\ncmd\s*=\s*\?(\S+))re");
  const std::string code = WithoutComments(Snippet("synchronet/" + module), "//");
  const std::string require = R"(require("sbbsdefs.js", "P_NOATCODES");)";
  const std::size_t required = code.find(require);
  ASSERT_NE(std::string::npos, required) << code;
  EXPECT_EQ(required + require.find("P_NOATCODES"), code.find("P_NOATCODES")) << code;
  EXPECT_NE(std::string::npos, code.find(R"(bbs.menu("news", P_NOATCODES);)")) << code;
  // bbs.menu() looks in text/menu/ (%zmenu/), where the post entry puts the
  // bulletins.
  EXPECT_NE(std::string::npos, snippet.find("--textfiles %zmenu/ "));
}

// An entry grown past 100 characters, cut by Synchronet inside the name of
// the bulletins' directory: corvanto-post refuses before the caller types
// and its log line names the likely cut.
TEST(HostSetup, SynchronetCutEntryIsRefused) {
  Board board;
  const std::string snippet = Snippet("synchronet/xtrn.ini");
  std::string cmd = ValueOf(snippet, R"re(\ncmd\s*=\s*([^\n]*))re");
  const std::string directory = "%zmenu/";
  std::string longer = "%z";
  const std::size_t at = cmd.find(directory);
  ASSERT_NE(std::string::npos, at);
  while (at + longer.size() + 2 < 100) longer += "./";
  while (at + longer.size() < 98) longer += "/";
  cmd.replace(at, directory.size(), longer + "menu/");
  const fs::path dropFile =
      board.Write("node1/DOOR32.SYS", Door32Sys("John Smith", "SPARKY", "\n"));
  const std::vector<std::string> argv = SynchronetArguments(board, cmd, dropFile);
  board.Directory("text/menu");
  const fs::path log = board.root() / "corvanto.log";
  const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
  CallerOnTerminal caller(argv[0], arguments, board.Directory("xtrn/corvanto"),
                          {{"CORVANTO_LOG", log.string()}});
  EXPECT_EQ(1, caller.ExitWithin(30)) << caller.output();
  EXPECT_EQ(std::string::npos, caller.output().find("Subject:")) << caller.output();
  EXPECT_NE(std::string::npos, caller.output().find("not available right now")) << caller.output();
  EXPECT_NE(std::string::npos, ReadBytes(log).find("the host likely cut the command line"))
      << ReadBytes(log);
  EXPECT_FALSE(fs::exists(board.root() / "text/menu/NEWS.ANS"));
}

TEST(HostSetup, Wwiv) {
  // The snippet is WWIV's whole data/chains.json: WWIV reads the chains only
  // from an object with its version and the list.
  const std::string snippet = Snippet("wwiv/chains.json");
  EXPECT_EQ("1", ValueOf(snippet, R"re(^\{\s*"version":\s*(\d+),)re"));
  const std::string entry = ValueOf(snippet, R"re("chains":\s*\[\s*(\{[^}]*\})\s*\]\s*\}\s*$)re");
  EXPECT_EQ("STDIO", ValueOf(entry, R"re("exec_mode":\s*"([^"]*)")re"));
  EXPECT_EQ("bbs", ValueOf(entry, R"re("dir":\s*"([^"]*)")re"));
  EXPECT_EQ("true", ValueOf(entry, R"re("multi_user":\s*(\w+))re"));
  EXPECT_EQ("false", ValueOf(entry, R"re("ansi":\s*(\w+))re"));  // listed for every caller
  Board board;
  const std::string installed = board.Installed(entry);
  // WWIV writes every drop file in its node's temp directory and runs the
  // chain through bash -c in the BBS directory; %E is door32.sys, its lines
  // ended with LF alone, the handle in capitals.
  const fs::path dropFile =
      board.Write("wwiv/e/1/temp/door32.sys", Door32Sys("John Smith", "NEWSHOUND", "\n"));
  board.Write("wwiv/e/1/temp/dorinfo1.def", WwivAliasDorInfo());
  const std::string command =
      ReplaceAll(ValueOf(installed, R"re("filename":\s*"([^"]*)")re"), "%E", dropFile.string());
  board.Directory("wwiv/gfiles");
  board.Run({"/bin/bash", "-c", command}, board.root() / "wwiv");
  EXPECT_TRUE(board.Posted("wwiv/gfiles/NEWS.ANS", "John Smith"));
}

TEST(HostSetup, Mystic) {
  const std::string snippet = Snippet("mystic/menu-command.txt");
  EXPECT_EQ("D3", ValueOf(snippet, R"re(Command:\s*(\S+))re"));  // DOOR32.SYS
  const std::string data = ValueOf(snippet, R"re(Data:\s*([^\n]*))re");
  EXPECT_NE(std::string::npos, data.find("%P"));
  // Mystic's node directory, given by %P with or without its separator;
  // the command runs the same split at blanks or through a shell.
  for (const char* separator : {"/", ""}) {
    for (const bool shell : {false, true}) {
      SCOPED_TRACE(std::string(separator) + (shell ? " through a shell" : " split at blanks"));
      Board board;
      board.Write("mystic/temp1/door32.sys", Door32Sys());
      board.Directory("mystic/text");
      const std::string command = ReplaceAll(
          board.Installed(data), "%P", (board.root() / "mystic" / "temp1").string() + separator);
      board.Run(shell ? std::vector<std::string>{"/bin/sh", "-c", command} : SplitAtBlanks(command),
                board.root() / "mystic");
      EXPECT_TRUE(board.Posted("mystic/text/NEWS.ANS", "John Smith"));
    }
  }
}

TEST(HostSetup, MagickaTalismanEnvy) {
  const std::string ini = Snippet("magicka/doors.ini");
  EXPECT_EQ("true", ValueOf(ini, R"re(\nStdio\s*=\s*(\S+))re"));
  EXPECT_EQ("CP437", ValueOf(ini, R"re(\nCodepage\s*=\s*(\S+))re"));
  Board board;
  const fs::path script = board.Installed(ValueOf(ini, R"re(\nCommand\s*=\s*(\S+))re"));
  EXPECT_EQ("corvanto-news.sh", script.filename().string());
  board.Write(fs::relative(script, board.root()).string(),
              board.Installed(Snippet("magicka/corvanto-news.sh")));
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
  // Magicka writes door32.sys (the first and last name from sign-up, as
  // typed, on line 6) and dorinfo1.def in node<n>/, and runs the command with
  // the node and the socket after it, in its own directory.
  board.Write("magicka/node1/door32.sys", Door32Sys("John McDonald", "newshound"));
  board.Write("magicka/node1/dorinfo1.def", MagickaDorInfo());
  board.Directory("magicka/ansis");
  board.Run({script.string(), "1", "7"}, board.Directory("magicka"));
  EXPECT_TRUE(board.Posted("magicka/ansis/news.ans", "John McDonald"));
  EXPECT_TRUE(board.Posted("magicka/ansis/news.asc", "John McDonald"));
  // The menu's door key names the doors.ini entry, and its display key the
  // bulletin the script's door writes.
  const std::string menu = Snippet("magicka/main.mnu");
  EXPECT_EQ(ValueOf(ini, R"re(\[([^\]]+)\])re"),
            ValueOf(menu, R"re(COMMAND RUNDOOR\s*\nDATA ([^\n]+))re"));
  const fs::path shown =
      board.Installed(ValueOf(menu, R"re(COMMAND DISPLAYTXTPAUSE\s*\nDATA (\S+))re"));
  EXPECT_TRUE(board.Posted(fs::relative(shown, board.root()).string(), "John McDonald"));
  // Envy's door entry runs the same script.
  const std::string toml = Snippet("magicka/doors.toml");
  EXPECT_EQ("corvanto-news.sh",
            fs::path(ValueOf(toml, R"re(\nscript\s*=\s*"([^"]+)")re")).filename().string());
}

// dorinfo<node>.def as DayDream writes it: the real name split at its last
// blank, both halves in upper case, 13 lines.
std::string DayDreamDorInfo(const std::string& first, const std::string& last) {
  return Lines({"Corvanto Test BBS", "Hydra", "NLN", "COM1", "57600 BAUD,8,N,1", " 0", first, last,
                "Springfield", "1", "5", "60", "-1"});
}

TEST(HostSetup, DayDream) {
  const std::string snippet = Snippet("daydream/externalcommands.cfg");
  const std::regex entry(R"re(DOOR_TYPE\.+ (\d+)\n(?:.*\n)*?DOOR_EXECUTE\.+ ([^\n]*))re");
  std::map<std::string, std::string> commands;  // the command of each door type
  for (std::sregex_iterator it(snippet.begin(), snippet.end(), entry), end; it != end; ++it) {
    commands[(*it)[1].str()] = (*it)[2].str();
  }
  // Type 7: dorinfo<node>.def in the directory of the command's last "/",
  // its first 86 characters kept (the rest is cut without a word).
  const std::string post = commands["7"];
  EXPECT_LE(post.size(), 86U) << post;
  Board board;
  const fs::path program = board.Installed(SplitAtBlanks(post).front());
  fs::create_directories(program.parent_path());
  fs::create_symlink(kPost, program);
  const std::size_t slash = post.rfind('/');
  EXPECT_EQ(program.parent_path(), fs::path(board.Installed(post.substr(0, slash))));
  // A caller on node 2, beside what node 1's last caller left there; the
  // command runs split at blanks, the node after it, in DayDream's home.
  board.Write("daydream/doors/dorinfo1.def", DayDreamDorInfo("OLD", "CALLER"));
  board.Write("daydream/doors/dorinfo2.def", DayDreamDorInfo("JOHN", "MCDONALD"));
  board.Directory("daydream/news");
  std::vector<std::string> argv = SplitAtBlanks(board.Installed(post));
  argv.push_back("2");
  board.Run(argv, board.Directory("daydream"));
  EXPECT_TRUE(board.Posted("daydream/news/NEWS.ANS", "John Mcdonald"));
  EXPECT_TRUE(board.Posted("daydream/news/NEWS.ASC", "John Mcdonald"));
  // Type 5 shows what its command prints, run in DayDream's home too.
  const std::vector<std::string> show = SplitAtBlanks(commands["5"]);
  ASSERT_EQ(2U, show.size());
  EXPECT_TRUE(board.Posted("daydream/" + show[1], "John Mcdonald")) << show[1];
}

TEST(HostSetup, LinuxSocket) {
  const std::string service = Snippet("linux-socket/corvanto-news@.service");
  const std::string socket = Snippet("linux-socket/corvanto-news.socket");
  const std::string inetd = Snippet("linux-socket/inetd.conf");
  // The page shows each of its files whole, as a sysop copies it.
  const std::string page = Snippet("linux-socket.md");
  for (const char* name : {"setup-board.sh", "corvanto-news.socket", "corvanto-news@.service",
                           "setup-systemd.sh", "inetd.conf", "setup-inetd.sh"}) {
    SCOPED_TRACE(name);
    const std::string file = Snippet(std::string("linux-socket/") + name);
    EXPECT_NE(std::string::npos, page.find("\n" + file + "```\n")) << file;
    EXPECT_NE(std::string::npos, page.find(std::string("](linux-socket/") + name + ")"));
  }
  EXPECT_EQ("yes", ValueOf(socket, R"re(\nAccept=(\S+))re"));
  EXPECT_EQ("socket", ValueOf(service, R"re(\nStandardInput=(\S+))re"));
  EXPECT_EQ("socket", ValueOf(service, R"re(\nStandardOutput=(\S+))re"));
  const std::string inetdLine = ValueOf(inetd, R"re(\n(\d+\s+stream[^\n]*))re");
  const std::vector<std::string> fields = SplitAtBlanks(inetdLine);
  ASSERT_GE(fields.size(), 7u);
  EXPECT_EQ("nowait", fields[3]);

  struct Entry {
    const char* name;
    std::vector<std::string> argv;
  };
  const Entry entries[] = {
      {"systemd", SplitAtBlanks(ValueOf(service, R"re(\nExecStart=([^\n]*))re"))},
      {"inetd", std::vector<std::string>(fields.begin() + 5, fields.end())},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    Board board;
    board.Directory("news");
    board.Directory("log");
    std::vector<std::string> argv;
    for (const std::string& word : entry.argv) argv.push_back(board.Installed(word));
    if (std::string(entry.name) == "inetd") argv.erase(argv.begin());  // the path, then argv
    // A telnet client on the other end of the connection: it answers the
    // greeting among its keys.
    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    std::vector<char*> raw;
    for (std::string& word : argv) raw.push_back(word.data());
    raw.push_back(nullptr);
    const std::string program = argv[0] == "corvanto-post" ? kPost : argv[0];
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pair[1], 0);
      ::dup2(pair[1], 1);
      ::close(pair[0]);
      ::close(pair[1]);
      if (::chdir(board.root().c_str()) != 0) ::_exit(126);
      ::execv(program.c_str(), raw.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    std::string seen;
    const auto readFor = [&](const std::string& text) {
      while (seen.find(text) == std::string::npos) {
        pollfd ready{pair[0], POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) return false;
        char bytes[4096];
        const ssize_t got = ::read(pair[0], bytes, sizeof bytes);
        if (got <= 0) return false;
        seen.append(bytes, static_cast<std::size_t>(got));
      }
      return true;
    };
    // No host names the caller: the name is asked for first, then the
    // caller posts, reads the news with the article in it, and leaves.
    ASSERT_TRUE(readFor("Your name: ")) << seen;
    EXPECT_EQ(0u, seen.find("\xFF\xFB\x01"));  // the server echoes
    const std::pair<std::string, std::string> steps[] = {
        {"\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x1F"
         "Ann Lee\r",
         "Your choice: "},
        {"p", "Subject: "},
        {kKeys, "Your choice: "},
        {"r", "Press [Enter] to Continue: "},
        {"\r\n", "Your choice: "},
        {"l", "Goodbye."},
    };
    std::string whole;  // all the caller saw
    for (const auto& [keys, answer] : steps) {
      SCOPED_TRACE(answer);
      ASSERT_EQ(static_cast<ssize_t>(keys.size()), ::write(pair[0], keys.data(), keys.size()));
      whole += seen;
      seen.clear();
      ASSERT_TRUE(readFor(answer)) << seen;
      if (answer == "Press [Enter] to Continue: ") {
        EXPECT_NE(std::string::npos, seen.find("Posted by Ann Lee on ")) << seen;
      }
    }
    readFor("\x01never");
    whole += seen;
    ::close(pair[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << whole;
    EXPECT_TRUE(board.Posted("news/NEWS.ANS", "Ann Lee")) << whole;
    // The caller reads what became of the article, and nothing of the
    // door's screen or of either program's log.
    EXPECT_NE(std::string::npos, whole.find("The article is posted")) << whole;
    for (const char* sysops : {"Writing_Ansi", "Retain", "]: "}) {
      EXPECT_EQ(std::string::npos, whole.find(sysops)) << sysops << "\n" << whole;
    }
    // Under inetd standard error is the caller's line: the log file has the lines.
    if (std::string(entry.name) == "inetd") {
      EXPECT_NE(std::string::npos,
                ReadBytes(board.root() / "log" / "corvanto.log").find("posted \"Net meeting\""));
    }
  }
}

}  // namespace
}  // namespace corvanto
