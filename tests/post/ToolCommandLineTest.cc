// The command lines of corvanto-post and corvanto-admin as the built
// programs take them: one exit status for what they do not take (2), help
// on -h and --help, and the board's directory from the environment or the
// settings file where the command line names none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// `text` with its LF line ends as CR LF, as SplitLines takes lines.
std::string ReplaceAllLf(const std::string& text) {
  std::string out;
  for (const char byte : text) {
    // The CR goes in before every LF without a look at the byte ahead of it: "a\nb" becomes
    // "a\r\nb", but text that already has CR LF would come out with two CRs. Give it only text
    // with bare LFs.
    if (byte == '\n') out += '\r';
    out += byte;
  }
  return out;
}

// Replaces every `from` in its own copy of `text`. The search goes on behind the text just put in,
// so a `to` that contains `from` is not replaced again. `from` must not be empty, as an empty
// string is found at every position and the loop would not end. A `from` that is not found leaves
// the text as it was.
std::string ReplaceAllIn(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kAdmin = CORVANTO_ADMIN_BINARY;

// An empty `part` is found in any text, so an expectation with an empty string would check
// nothing.
bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Sets an environment variable for the programs the test starts, and
// empties it again at the end.
class EnvironmentValue {
 public:
  // The value is in place from here until the object goes out of scope, so the object needs a name
  // and must be declared before the program is run. An unnamed temporary would empty the variable
  // again before the next statement.
  EnvironmentValue(std::string name, const std::string& value) : name_(std::move(name)) {
    SetEnvironmentValue(name_, value);
  }
  // A value the variable had before the test is not put back. The tests here use the empty value
  // for a variable that is not set, and each sets the variables it depends on itself.
  ~EnvironmentValue() { SetEnvironmentValue(name_, ""); }

 private:
  std::string name_;
};

// Every case runs in the same new, empty directory. The two cases with status 1 depend on that:
// `list` has a well-formed command line and fails only because there are no bulletins to read
// there.
TEST(ToolCommandLine, UsageErrorsEndWithTwoAndHelpWithZero) {
  TempDir start;
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int status;
    std::string shown;  // a part of what it writes on either stream
  };
  // Status 2 is for a command line that is not taken: an unknown option or command, a missing or
  // surplus argument, or a number out of range, such as --idle=0 where the lowest is 1. Status 0
  // is for help and the version. A new case belongs under 1 only if its command line is accepted
  // and the work then fails.
  const Case cases[] = {
      {kPost, {"-h"}, 0, "Usage: corvanto-post"},
      {kPost, {"--help"}, 0, "Usage: corvanto-post"},
      {kPost, {"--version"}, 0, "corvanto-post "},
      {kPost, {"--frobnicate"}, 2, "corvanto-post: unknown option --frobnicate"},
      {kPost, {"--telnet=yes"}, 2, "corvanto-post: --telnet takes no value"},
      {kPost, {"--idle=0"}, 2, "--idle takes a number of seconds from 1 to 86400"},
      {kPost, {"--dropfile"}, 2, "--dropfile needs a value"},
      {kAdmin, {"-h"}, 0, "usage: corvanto-admin"},
      {kAdmin, {"--help"}, 0, "usage: corvanto-admin"},
      {kAdmin, {"help"}, 0, "usage: corvanto-admin"},
      {kAdmin, {"--version"}, 0, "corvanto-admin "},
      {kAdmin, {"--frobnicate", "list"}, 2, "unknown option --frobnicate"},
      {kAdmin, {"--textfiles"}, 2, "--textfiles needs a value"},
      {kAdmin, {"frobnicate"}, 2, "unknown command frobnicate"},
      {kAdmin, {}, 2, "no command given"},
      {kAdmin, {"list", "--json=yes"}, 2, "list: unexpected yes"},
      {kAdmin, {"show"}, 2, "show: which article?"},
      {kAdmin, {"show", "first"}, 2, "not an article number or @id: first"},
      {kAdmin, {"edit"}, 2, "edit: which article?"},
      {kAdmin, {"remove"}, 2, "remove: which articles?"},
      {kAdmin, {"restore", "a", "b"}, 2, "restore: one version at most"},
      {kAdmin, {"backups", "on", "--keep=0"}, 2, "backups: --keep takes 1 to 999999"},
      {kAdmin,
       {"waiting", "drop"},
       2,
       "waiting takes nothing, post [ENTRY], approve ENTRY or drop ENTRY"},
      {kAdmin, {"clear-markers", "now"}, 2, "clear-markers: unexpected now"},
      // What it takes but cannot do is a failure.
      {kAdmin, {"list"}, 1, "no bulletins: neither"},
      {kAdmin,
       {"--textfiles=missing", "list"},
       1,
       "NEWS.ANS: " + SystemWordsOf(FileFault::PathNotFound)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.program).filename().string() + " " +
                 testing::PrintToString(c.arguments));
    // The null device as standard input gives a program that reads it an immediate end of input,
    // so a case can't wait for someone to type.
    const ProgramResult run = RunProgram(c.program, start.path(), c.arguments,
                                         StandardInput::NullDevice, StandardError::Collected);
    EXPECT_EQ(c.status, run.exitStatus);
    // The two streams are joined so that one table can hold help texts and error messages alike;
    // the case doesn't say which stream the text came on.
    EXPECT_TRUE(Holds(run.standardOutput + run.standardError, c.shown))
        << run.standardOutput << run.standardError;
  }
}

// The admin program runs in `elsewhere`, which stays empty, so a listing that shows the bulletin
// must have found the board through the variable, the settings file or the option, not through the
// current directory.
TEST(ToolCommandLine, TakesTheBoardsDirectoryFromTheEnvironmentOrTheSettingsFile) {
  TempDir elsewhere;
  TempDir board;
  fs::create_directories(board.path() / "Text");
  // Stays empty. It is the directory that must lose in the cases with two candidates: if it were
  // used, the listing would lack "From the setting".
  fs::create_directories(board.path() / "Other");
  WriteBytes(board.path() / "Text" / "CORVANTO.ASW", "From the setting\r\nA body\r\n");
  WriteBytes(board.path() / "Text" / "DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  // Posts the one bulletin that the cases look for. It must come before the copy below, so that
  // the second directory holds the bulletin too.
  ASSERT_EQ(0, RunProgram(CORVANTO_BINARY, board.path() / "Text", {"5"}).exitStatus);
  // With no copy options this makes the new directory and copies the files directly in it, without
  // going down into subdirectories.
  fs::copy(board.path() / "Text", board.path() / "Text#2");
  const fs::path settings = board.path() / "corvanto.conf";
  const std::string text = (board.path() / "Text").string();
  const std::string hashed = (board.path() / "Text#2").string();
  struct Case {
    const char* what;
    std::string variable;  // CORVANTO_TEXTFILES
    std::string file;      // what the settings file holds; empty: CORVANTO_CONFIG unset
    std::vector<std::string> options;
    int status;
    std::string shown;
  };
  const Case cases[] = {
      {"the variable", text, "", {}, 0, "From the setting"},
      {"the settings file",
       "",
       "# the board\r\n\r\n  textfiles =  " + text + "  \r\n",
       {},
       0,
       "From the setting"},
      {"a byte-order mark and a comment after the value",
       "",
       "\xEF\xBB\xBFtextfiles = " + text + "  # the board\r\n\t# an indented comment\r\n",
       {},
       0,
       "From the setting"},
      {"a # inside a word is part of the directory",
       "",
       "textfiles = " + hashed + "\t#the second board\n",
       {},
       0,
       "From the setting"},
      {"the later of two lines holds",
       "",
       "textfiles = " + (board.path() / "Other").string() + "\ntextfiles = " + text + "\n",
       {},
       0,
       "From the setting"},
      {"the variable before the file",
       text,
       "textfiles = " + (board.path() / "Other").string(),
       {},
       0,
       "From the setting"},
      {"the command line first",
       (board.path() / "Other").string(),
       "",
       {"--textfiles=" + text},
       0,
       "From the setting"},
      {"a line without a value",
       "",
       "textfiles =\n",
       {},
       1,
       "corvanto.conf line 1: textfiles "
       "has no value"},
      {"an unknown setting",
       "",
       "# ok\ntextfile = x\n",
       {},
       1,
       "corvanto.conf line 2: unknown setting textfile (known: textfiles, machines, hold, notify, "
       "log)"},
      {"a line that is no setting",
       "",
       "textfiles\n",
       {},
       1,
       "corvanto.conf line 1: not a setting (name = value)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is rewritten in every round, also for the cases that don't use it, so no round
    // reads the settings of the one before.
    WriteBytes(settings, c.file);
    const EnvironmentValue variable("CORVANTO_TEXTFILES", c.variable);
    // Both variables are set in every round, to an empty value where the case has none. A value
    // from the environment the tests were started in would otherwise decide the case.
    const EnvironmentValue file("CORVANTO_CONFIG", c.file.empty() ? "" : settings.string());
    // The options go ahead of the command word, giving for example --textfiles=DIR list.
    std::vector<std::string> arguments = c.options;
    arguments.push_back("list");
    const ProgramResult run = RunProgram(kAdmin, elsewhere.path(), arguments,
                                         StandardInput::NullDevice, StandardError::Collected);
    EXPECT_EQ(c.status, run.exitStatus) << run.standardError;
    EXPECT_TRUE(Holds(run.standardOutput + run.standardError, c.shown))
        << run.standardOutput << run.standardError;
  }
  // A settings file that is named must be there.
  const EnvironmentValue file("CORVANTO_CONFIG", (board.path() / "none.conf").string());
  // The loop's last round has emptied CORVANTO_TEXTFILES, so the named file is the only source
  // left. That it is missing must end the command with a failure instead of being passed over.
  const ProgramResult missing = RunProgram(kAdmin, elsewhere.path(), {"list"},
                                           StandardInput::NullDevice, StandardError::Collected);
  EXPECT_EQ(1, missing.exitStatus);
  EXPECT_TRUE(Holds(missing.standardError, "none.conf: " + SystemWordsOf(FileFault::FileNotFound)))
      << missing.standardError;
}

// The settings file's log is the board's log: the sysop's changes and the
// front end's lines reach it without --log on every command, and --log
// and CORVANTO_LOG still hold over it.
TEST(ToolCommandLine, TakesTheBoardsLogFromTheSettingsFile) {
  TempDir elsewhere;
  TempDir board;
  WriteBytes(board.path() / "DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  WriteBytes(board.path() / "CORVANTO.ASW", "A subject\r\nA body\r\n");
  ASSERT_EQ(0, RunProgram(CORVANTO_BINARY, board.path(), {"5"}).exitStatus);
  const fs::path settings = board.path() / "corvanto.conf";
  const fs::path log = board.path() / "board.log";
  WriteBytes(settings, "textfiles = " + board.path().string() + "/\nlog = " + log.string() + "\n");
  const EnvironmentValue file("CORVANTO_CONFIG", settings.string());
  // CORVANTO_LOG goes before the settings file's log, so a value left in the environment would
  // send the lines to another file and the checks on board.log would fail.
  const EnvironmentValue unset("CORVANTO_LOG", "");

  const ProgramResult on = RunProgram(kAdmin, elsewhere.path(), {"backups", "on"},
                                      StandardInput::NullDevice, StandardError::Collected);
  ASSERT_EQ(0, on.exitStatus) << on.standardError;
  EXPECT_EQ("", on.standardError);  // the change is printed once, on standard output
  std::string logged = ReadBytes(log);
  EXPECT_TRUE(Holds(logged, " corvanto-admin[")) << logged;
  EXPECT_TRUE(Holds(logged, "]: backups on for ")) << logged;

  // The door named here does not exist, so the front end ends with 1. The refusal is wanted only
  // for the line it leaves in the log.
  const ProgramResult refused = RunProgram(kPost, elsewhere.path(), {"--door", "missing", "5"},
                                           StandardInput::NullDevice, StandardError::Collected);
  EXPECT_EQ(1, refused.exitStatus);
  // `logged` is a copy of the file's bytes from before this run, so the log has to be read again
  // to see the new line.
  logged = ReadBytes(log);
  EXPECT_TRUE(Holds(logged, " corvanto-post[")) << logged;

  const fs::path other = board.path() / "other.log";
  const ProgramResult given =
      RunProgram(kAdmin, elsewhere.path(), {"--log", other.string(), "backups", "off"});
  EXPECT_EQ(0, given.exitStatus);
  EXPECT_TRUE(Holds(ReadBytes(other), "]: backups off for ")) << ReadBytes(other);
  // The line must be missing here as well as present in the other file: --log takes the place of
  // the settings file's log and does not add a second one.
  EXPECT_FALSE(Holds(ReadBytes(log), "backups off")) << ReadBytes(log);
}

// The later line holds, as documented, but the sysop is told of the one it
// overrides: in the log of every command and by check.
TEST(ToolCommandLine, ASettingGivenTwiceIsToldInTheLogAndByCheck) {
  TempDir board;
  fs::create_directories(board.path() / "Text");
  fs::create_directories(board.path() / "Other");
  WriteBytes(board.path() / "Text" / "CORVANTO.ASW", "The later line\r\nA body\r\n");
  WriteBytes(board.path() / "Text" / "DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  ASSERT_EQ(0, RunProgram(CORVANTO_BINARY, board.path() / "Text", {"5"}).exitStatus);
  const fs::path settings = board.path() / "corvanto.conf";
  WriteBytes(settings, "textfiles = " + (board.path() / "Other").string() +
                           "\n# the new place\ntextfiles = " + (board.path() / "Text").string() +
                           "\n");
  const EnvironmentValue variable("CORVANTO_TEXTFILES", "");
  const EnvironmentValue file("CORVANTO_CONFIG", settings.string());
  const std::string told = "corvanto.conf line 1: textfiles is set again at line 3, which holds";
  // For `list` the repeated setting is only a remark: it still ends with 0 and shows the bulletin
  // of the later directory, with the remark on standard error.
  const ProgramResult list = RunProgram(kAdmin, board.path(), {"list"}, StandardInput::NullDevice,
                                        StandardError::Collected);
  EXPECT_EQ(0, list.exitStatus) << list.standardError;
  EXPECT_TRUE(Holds(list.standardOutput, "The later line")) << list.standardOutput;
  EXPECT_TRUE(Holds(list.standardError, told)) << list.standardError;
  // `check` treats the same remark as a finding: it goes to standard output and the status is 1.
  const ProgramResult check = RunProgram(kAdmin, board.path(), {"check"}, StandardInput::NullDevice,
                                         StandardError::Collected);
  EXPECT_EQ(1, check.exitStatus) << check.standardOutput << check.standardError;
  EXPECT_TRUE(Holds(check.standardOutput, told)) << check.standardOutput;
  // Only the log lines matter in this run, so its exit status is not checked.
  const ProgramResult post = RunProgram(kPost, board.path(), {"--ask-name", "5"},
                                        StandardInput::NullDevice, StandardError::Collected);
  EXPECT_TRUE(Holds(post.standardError, "corvanto-post[")) << post.standardError;
  EXPECT_TRUE(Holds(post.standardError, told)) << post.standardError;
}

TEST(ToolCommandLine, PostTakesTheDirectoryOfTheEnvironmentByItsOwnRules) {
  TempDir start;
  struct Case {
    const char* value;
    std::string logged;
  };
  // The start directory is empty, so the relative name NOSUCH can't exist. The second value breaks
  // the rule with its ")", and the message must name the variable as the source, since no option
  // was typed. Both end with 1, not with the 2 of a usage error on the command line.
  const Case cases[] = {
      // Checked before the first prompt: the setting is the directory used.
      {"NOSUCH", "refused: the textfiles directory NOSUCH"},
      {"BBS (OLD)",
       "refused: CORVANTO_TEXTFILES: --textfiles takes a directory without \")\", \"?\" or "
       "\"HELP\" in its name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const EnvironmentValue variable("CORVANTO_TEXTFILES", c.value);
    const ProgramResult run = RunProgram(kPost, start.path(), {"--ask-name", "5"},
                                         StandardInput::NullDevice, StandardError::Collected);
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_TRUE(Holds(run.standardError, c.logged)) << run.standardError;
  }
}

// The package's settings file: the programs read it as it ships (every
// setting commented out, so each keeps its default), and each example line,
// taken in, is a setting they know with a value they take.
TEST(ToolCommandLine, ThePackagesSettingsFileReadsWithEveryExampleTakenIn) {
  const fs::path shipped = fs::path(CORVANTO_HOST_DOCS).parent_path().parent_path() / "cmake" /
                           "debian" / "corvanto.conf";
  const std::string text = ReadBytes(shipped);
  ASSERT_FALSE(text.empty()) << shipped;
  TempDir start;
  const fs::path copy = start.path() / "corvanto.conf";
  WriteBytes(copy, text);
  // Both runs below read this one path. The file is first the shipped text and is later
  // overwritten with the examples, so the variable needs no change between them.
  const EnvironmentValue file("CORVANTO_CONFIG", copy.string());
  const EnvironmentValue textfiles("CORVANTO_TEXTFILES", "");
  const ProgramResult as = RunProgram(kAdmin, start.path(), {"list"}, StandardInput::NullDevice,
                                      StandardError::Collected);
  // The message must stand at the very start of standard error: a complaint about the settings
  // file ahead of it would fail the check, which finding the text anywhere would not.
  EXPECT_TRUE(as.standardError.starts_with("corvanto-admin: no bulletins: neither "))
      << as.standardError;
  std::string taken;
  std::size_t examples = 0;
  // SplitLines takes CR LF line ends and the text is expected to have bare LFs, so they are
  // converted first.
  for (const std::string& line : SplitLines(ReplaceAllLf(text))) {
    // An example is a setting commented out: "#" and the name at once.
    if (line.size() < 2 || line[0] != '#' || line[1] == ' ') continue;
    // Dropping the first character turns "#name = value" into "name = value". Prose lines, which
    // have a blank after the #, and a lone # were skipped above.
    taken += line.substr(1) + "\n";
    ++examples;
  }
  // Guards the filter above: an example written as "# name = value" would be taken for prose and
  // go untested. When the shipped file gains or loses an example, this number changes with it.
  EXPECT_EQ(3u, examples) << text;
  const fs::path board = start.path() / "srv";
  // The example paths are moved into the temporary directory so that the run below does not write
  // to the system's own directories. A path that is not found stays as it is, so a changed example
  // path must be changed here too.
  taken = ReplaceAllIn(taken, "/srv/bbs/news/", board.string() + "/");
  taken = ReplaceAllIn(taken, "/var/log/corvanto/news.log", (start.path() / "news.log").string());
  fs::create_directories(board);
  WriteBytes(copy, taken);
  // This command uses two of the examples at once: it needs the board's directory, created above,
  // and its change must appear in the log the settings file names.
  const ProgramResult in = RunProgram(kAdmin, start.path(), {"backups", "on"},
                                      StandardInput::NullDevice, StandardError::Collected);
  EXPECT_EQ(0, in.exitStatus) << taken << in.standardError;
  EXPECT_TRUE(Holds(ReadBytes(start.path() / "news.log"), "backups on for ")) << taken;
}

}  // namespace
}  // namespace corvanto
