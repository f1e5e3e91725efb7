#include "post/PostRun.h"

#include <algorithm>

#include "ProgramVersion.h"
#include "bulletin/BulletinBox.h"
#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "doorline/CommandLine.h"
#include "doorline/DoorTail.h"
#include "doorline/RunSettings.h"
#include "doorline/WaitingTail.h"
#include "input/BoardSettings.h"
#include "input/CallerText.h"
#include "input/PosterIdentity.h"
#include "input/WaitingArticles.h"
#include "input/WaitingPosts.h"
#include "platform/BoardUser.h"
#include "platform/CallerInput.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/HostStop.h"
#include "platform/Process.h"
#include "platform/WorkDirectory.h"
#include "post/ArticleEditor.h"
#include "post/CallerSession.h"
#include "post/NewsReader.h"
#include "post/PostStop.h"
#include "post/Preflight.h"
#include "textio/RunLog.h"
#include "web/WebFiles.h"

namespace corvanto {
namespace {

const char kDoorStem[] = "corvanto";
const std::string kLineEnd = "\r\n";

const char kUsage[] =
    "Usage: corvanto-post [--dropfile FILE | --ask-name] [--poster real|handle]\r\n"
    "                     [--textfiles DIR] [--door PATH] [--idle SECONDS] [--telnet]\r\n"
    "                     [--charset auto|cp437|utf8] [--keys-charset auto|cp437|utf8]\r\n"
    "                     [--socket HANDLE] [--read | --menu] [--ascii] [--rows N]\r\n"
    "                     [--one-machine] [--log FILE] [--node N] [--]\r\n"
    "                     [door arguments...]\r\n"
    "       corvanto-post -h | --help | --version\r\n"
    "Asks the caller for a news article and posts it with the door corvanto;\r\n"
    "--read shows the caller the news instead, --menu lets the caller post and\r\n"
    "read in turn.\r\n"
    "Options take their value as --name VALUE or --name=VALUE. Without --textfiles\r\n"
    "or a /TXTFILES( the directory is $CORVANTO_TEXTFILES or the textfiles setting\r\n"
    "of $CORVANTO_CONFIG or /etc/corvanto.conf. Exit status: 0 posted or nothing\r\n"
    "to post, 1 failed or left waiting, 2 a command line it does not take.\r\n";

// The caller's line: every byte to the caller and every key passes here.
CallerSession callerSession;

bool Send(const std::string& bytes) { return callerSession.Send(bytes); }

// Takes the caller on the socket `handle` when it is one here; the
// standard streams stay otherwise. A handle on the command line is the
// sysop's word: it is used even while the standard input is a terminal, and
// one that cannot be used is logged. DOOR32.SYS names a handle on every
// host, and most of them give the caller on the standard streams all the
// same, so a handle of its that is not used is no news.
void TakeCallerSocket(std::uint64_t handle, bool fromCommandLine) {
  const std::string which =
      std::string(fromCommandLine ? "--socket " : "DOOR32.SYS's socket ") + std::to_string(handle);
  const CallerSocketUse use = UseCallerSocket(handle, fromCommandLine);
  if (use == CallerSocketUse::Socket) {
    // Nothing was sent yet: the line starts anew as telnet.
    callerSession = CallerSession(callerSession.idleSeconds(), true);
    LogLine("the caller is on " + which + ", spoken to as telnet");
  } else if (fromCommandLine) {
    LogLine(which +
            " is no connected socket of this process: the caller is on the standard "
            "streams");
  }
}

// The first name and the rest, split at the first run of blanks.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return {name, ""};
  const std::size_t rest = name.find_first_not_of(' ', blank);
  return {name.substr(0, blank), rest == std::string::npos ? "" : name.substr(rest)};
}

// The drop file that --dropfile names: a directory is searched; a file is
// found without regard to case, as every name is.
std::optional<std::string> NamedDropFile(const std::string& named, std::optional<unsigned> node) {
  FileStatus status;
  if (CurrentFileServices().Status(named, status) == FileFault::None &&
      status.kind == EntryKind::Directory) {
    return FindDropFile(named, node);
  }
  return named;
}

// The poster the door makes of two name lines, as the tail of DoorTailOf
// (with /KEEPCASE) has it shown.
Text DoorPosterOf(const std::string& first, const std::string& last) {
  return PosterNameOf(BlankControlBytes(Text(first)), BlankControlBytes(Text(last)),
                      NameCase::AsWritten);
}

// The drop file's name as the door is handed it: cut to what the box's
// posted-by row holds (the door, run by a host, would push the box's right
// edge out), blanks at the cut dropped, and the cut logged.
std::string FittedCallerName(const std::string& name) {
  if (name.size() <= kPosterNameLimit) return name;
  std::string fitted = name.substr(0, kPosterNameLimit);
  while (!fitted.empty() && fitted.back() == ' ') fitted.pop_back();
  LogLine("the drop file's name " + CallerTextForLog(name) + " is longer than the " +
          std::to_string(kPosterNameLimit) + " characters the box holds: posted as " +
          CallerTextForLog(fitted));
  return fitted;
}

// The host's drop file. One that is named must serve (else the post is
// refused); without one, or where it names nobody, the caller is asked for
// the name.
std::optional<DropFile> HostDropFile(const PostOptions& options,
                                     const std::string& startDirectory) {
  std::optional<std::string> dropPath;
  if (options.dropFile) {
    dropPath = NamedDropFile(*options.dropFile, options.node);
    if (!dropPath) RefusePost("no drop file is in the directory " + *options.dropFile);
  } else if (!options.askName) {
    dropPath = FindDropFile(startDirectory, options.node);
  }
  if (!dropPath) return std::nullopt;
  return ReadDropFile(*dropPath);
}

std::string IdleText(int seconds) {
  if (seconds % 60 == 0) {
    const int minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// One key from the caller within the idle time. A while before the time
// is up (a minute, or half a limit under two minutes) the caller is told
// what comes, with a bell, and the line typed so far shown again.
CallerRead ReadKeyBeforeIdleLimit(ArticleEditor& editor, int idleSeconds, bool& open, char& key) {
  if (!open) return CallerRead::Closed;
  const int warnedBefore = std::min(60, idleSeconds / 2);
  const CallerRead read = callerSession.ReadKey((idleSeconds - warnedBefore) * 1000, key);
  if (read != CallerRead::TimedOut || warnedBefore == 0) return read;
  open = Send(
      editor.Notice("\a" + std::string("No key for ") + IdleText(idleSeconds - warnedBefore) +
                    ": nothing is posted if none comes within " + IdleText(warnedBefore) + "."));
  if (!open) return CallerRead::Closed;
  return callerSession.ReadKey(warnedBefore * 1000, key);
}

// The caller's line, open with its character set settled (once, at the
// first call); false when the caller is gone.
bool OpenLine(const PostOptions& options) {
  if (!callerSession.Open()) return false;
  callerSession.SettleCharset(options.charset, options.keysCharset.value_or(options.charset));
  return !callerSession.gone();
}

// Asks the caller for the article (or, with AskName::Only, the name alone);
// false when nothing is to be posted, after telling the caller why.
bool AskForArticle(ArticleEditor& editor, const PostOptions& options) {
  const int idleSeconds = options.idleSeconds;
  bool open = OpenLine(options) && Send(editor.Start());
  std::string ending;
  while (editor.outcome() == EditorOutcome::Editing) {
    char key = 0;
    const CallerRead read = ReadKeyBeforeIdleLimit(editor, idleSeconds, open, key);
    if (read == CallerRead::Closed) {
      LogLine(open ? "the caller hung up: nothing was posted"
                   : "the caller took nothing for " + IdleText(idleSeconds) +
                         " (a stalled line): nothing was posted");
      ending = HostStopRequested() ? "Stopped by the host: nothing was posted."
                                   : "The line was closed: nothing was posted.";
      break;
    }
    if (read == CallerRead::TimedOut) {
      LogLine("no key for " + IdleText(idleSeconds) + ": nothing was posted");
      ending = "No key for " + IdleText(idleSeconds) + ": nothing was posted.";
      break;
    }
    open = Send(editor.Take(key));
  }
  callerSession.Close();
  if (editor.outcome() == EditorOutcome::Aborted) {
    LogLine("the caller cancelled the article (/A): nothing was posted");
    ending = "Cancelled: nothing was posted.";
  }
  if (editor.outcome() == EditorOutcome::NoSubject) {
    LogLine("the caller gave no subject: nothing was posted");
    ending = "No subject: nothing was posted.";
  }
  if (editor.outcome() == EditorOutcome::NoName) {
    LogLine("the caller gave no name: nothing was posted");
    ending = "No name: nothing was posted.";
  }
  if (!ending.empty()) {
    Send(kLineEnd + ending + kLineEnd);
    return false;
  }
  return true;
}

// What the run knows before the caller types: where the door is, who
// posts, and where the article waits until it is in the bulletins.
struct PostSetup {
  std::string door;
  std::string callerName;          // empty: the drop file names nobody
  std::string tail;                // the door's tail as the host gave it
  std::string room;                // the waiting room, ending with "\"
  std::string textfilesFromEntry;  // the textfiles directory as a door in an entry reaches it
  BulletinNames board;             // the bulletins that the door rebuilds
  bool doorKeepsAnswer = false;    // the tail holds /NOKILL
  int screenRows = kScreenRows;    // the caller's, which the news pauses at
};

// The bulletins' place as the door will read it from the tail, and the way
// back there from an entry of the waiting room inside it.
void PlaceWaitingRoom(PostSetup& setup) {
  const RunSettings settings = BuildRunSettings(CommandTailOf(setup.tail));
  setup.board = NamesOf(settings.textfilesDir, settings.filePrefix);
  setup.room = WaitingRoomOf(setup.board.waiting.bytes());
  setup.doorKeepsAnswer = settings.noKill;
  // An entry stands one level below the room, which may lie deeper than the
  // textfiles directory when the prefix names a directory.
  std::string back = "..\\..\\";
  for (const char byte : settings.filePrefix.view()) {
    if (byte == '\\' || byte == '/') back += "..\\";
  }
  setup.textfilesFromEntry = back;
}

// The door that posts: --door's, else the one beside corvanto-post.
std::string DoorProgram(const PostOptions& options, const std::string& programDirectory) {
  return options.door ? *options.door : ProgramInDirectory(programDirectory, kDoorStem);
}

// Everything that can fail before the caller has typed a word is checked
// first, so nobody writes an article that cannot be posted; a set-up that
// cannot serve refuses the post.
PostSetup PrepareSetup(const PostOptions& options, const std::string& programDirectory) {
  const std::string startDirectory = CurrentDirectory();
  if (startDirectory.empty()) RefusePost("the current directory cannot be read");
  PostSetup setup;
  setup.door = DoorProgram(options, programDirectory);
  // What an older version left in the node directory never stands in for
  // the host's drop file.
  RemoveOwnStaleFiles(startDirectory);
  if (options.dropFile) {
    const std::string where = DirectoryPart(*options.dropFile);
    if (!where.empty()) RemoveOwnStaleFiles(where);
  }
  const std::optional<DropFile> dropFile = HostDropFile(options, startDirectory);
  const std::optional<std::uint64_t> handle = dropFile ? TelnetHandleOf(*dropFile) : std::nullopt;
  if (handle && !options.socket) TakeCallerSocket(*handle, false);
  setup.callerName = dropFile ? FittedCallerName(CallerNameOf(*dropFile, options.poster)) : "";
  const std::optional<int> dropFileRows = dropFile ? ScreenRowsOf(*dropFile) : std::nullopt;
  setup.screenRows = options.screenRows.value_or(dropFileRows.value_or(kScreenRows));
  setup.tail = DoorTailOf(options.doorArguments);
  CheckPostCanSucceed(PostPlan{setup.door, JoinDoorArguments(options.doorArguments), {setup.tail}});
  setup.door = AbsoluteName(setup.door);
  PlaceWaitingRoom(setup);
  return setup;
}

// The article as it waits: the answer, the caller named as the door shows
// them, and the tail that posts it under today's date.
WaitingArticle ArticleToSave(const PostSetup& setup, const std::string& answer,
                             const std::string& callerName) {
  WaitingArticle article;
  article.answer = answer;
  article.savedAt = LocalTimeNow();
  article.poster = "SysOp";
  article.doorKeepsAnswer = setup.doorKeepsAnswer;
  if (!callerName.empty()) {
    article.dorInfo = DorInfoFor(callerName);
    const auto [first, last] = SplitName(callerName);
    article.poster = DoorPosterOf(first, last).bytes();
  }
  // Dated the day it was saved, as the waiting room's check will read it.
  article.doorTail = TailInWaitingEntry(setup.tail, setup.textfilesFromEntry,
                                        DateTextOf(article.savedAt.date).bytes());
  return article;
}

// Tells the caller in one short line that another node holds the board's
// lock, so that the wait of the door that follows is understood; the door,
// which waits, logs it.
void TellHeldLock(const BulletinNames& board) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  const FileFault fault = files.Lock(board.lock.bytes(), 0, handle);
  if (fault == FileFault::None) (void)files.Unlock(handle);
  if (fault != FileFault::PermissionDenied) return;
  const std::string notice = LockHeldNotice(board);
  Send(notice + kLineEnd);
}

// Posts the waiting room up to this caller's article, tells the caller what
// became of it, and only then posts what waits after it (as far as no
// other node's run holds the next entry: that run goes on from there).
int PostSaved(const PostSetup& setup, WaitingClaim& claim) {
  Send(kLineEnd + "Posting the article..." + kLineEnd);
  TellHeldLock(setup.board);
  // The doors' own screens (banner, status row) are the sysop's: they go
  // to the log, and the caller reads one plain line of what became of it.
  const WaitingPostsResult result =
      PostWaitingArticles(setup.room, setup.door, &claim, "", ChildStreams::OutputCaptured);
  Send(kLineEnd +
       (result.ownPosted     ? "Done. The article is posted: the news bulletins show it now."
        : result.ownSetAside ? "The article could not be posted: it is kept for the sysop."
                             : "The article is saved and will be posted later.") +
       kLineEnd);
  int posted = result.posted;
  // A set-aside article stops nothing: the later ones go on as well.
  if ((result.ownPosted || result.ownSetAside) && !HostStopRequested()) {
    posted += PostWaitingBacklog(setup.room, setup.door, ChildStreams::OutputCaptured).posted;
  }
  // The web files follow the bulletins; a failure there is only logged, as
  // the articles stand posted whatever becomes of them.
  if (posted > 0) (void)RefreshWebFiles(setup.board);
  if (result.ownPosted) return 0;
  return result.failedStatus > 0 ? result.failedStatus : 1;
}

}  // namespace

std::string DorInfoFor(const std::string& callerName) {
  const auto [first, last] = SplitName(callerName);
  const std::string lines[] = {
      "CORVANTO-POST", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0", first, last, "", "1", "0", "60"};
  std::string file;
  for (const std::string& line : lines) file += line + kLineEnd;
  return file;
}

namespace {

// The door finds its switches anywhere in its upper-cased tail, so a
// directory such as /srv/bbs/ansis would also read as /ANSI; written with
// backslashes, which the door takes as separators, it holds no switch.
bool SetTextfiles(PostOptions& options, std::string& value, std::string& error) {
  for (char& byte : value) {
    if (byte == '/') byte = '\\';
  }
  std::string upper = value;
  for (char& byte : upper) byte = AsciiUpper(byte);
  if (upper.find_first_of(")?") != std::string::npos || upper.find("HELP") != std::string::npos) {
    error = "--textfiles takes a directory without \")\", \"?\" or \"HELP\" in its name";
    return false;
  }
  options.textfiles = value;
  return true;
}

bool SetPoster(PostOptions& options, std::string& value, std::string& error) {
  if (value != "real" && value != "handle") {
    error = "--poster takes real or handle";
    return false;
  }
  options.poster = value == "real" ? PosterChoice::RealName : PosterChoice::Handle;
  return true;
}

bool SetCharset(PostOptions& options, std::string& value, std::string& error) {
  const std::optional<CharsetChoice> choice = CharsetChoiceOf(value);
  if (!choice) {
    error = "--charset takes auto, cp437 or utf8";
    return false;
  }
  options.charset = *choice;
  return true;
}

bool SetKeysCharset(PostOptions& options, std::string& value, std::string& error) {
  const std::optional<CharsetChoice> choice = CharsetChoiceOf(value);
  if (!choice) {
    error = "--keys-charset takes auto, cp437 or utf8";
    return false;
  }
  options.keysCharset = *choice;
  return true;
}

bool SetSocket(PostOptions& options, std::string& value, std::string& error) {
  options.socket = HandleNumber(value);
  if (!options.socket) error = "--socket takes the socket's handle, a decimal number";
  return options.socket.has_value();
}

// A decimal number from `low` to `high`; nothing otherwise.
std::optional<int> NumberIn(const std::string& value, int low, int high) {
  int number = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9' || number > high) return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (value.empty() || number < low || number > high) return std::nullopt;
  return number;
}

bool SetRows(PostOptions& options, std::string& value, std::string& error) {
  const std::optional<int> rows = NumberIn(value, 0, 250);
  if (!rows || (*rows > 0 && *rows < 5)) {
    error = "--rows takes the caller's screen rows, 5 to 250, or 0 for no pauses";
    return false;
  }
  options.screenRows = *rows;
  return true;
}

bool SetIdle(PostOptions& options, std::string& value, std::string& error) {
  int seconds = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9' || seconds > 86400) {
      seconds = -1;
      break;
    }
    seconds = seconds * 10 + (digit - '0');
  }
  if (value.empty() || seconds < 1 || seconds > 86400) {
    error = "--idle takes a number of seconds from 1 to 86400";
    return false;
  }
  options.idleSeconds = seconds;
  return true;
}

bool SetNode(PostOptions& options, std::string& value, std::string& error) {
  const bool digits = !value.empty() && value.size() <= 2 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    error = "--node takes the node's number, from 0 to 99";
    return false;
  }
  unsigned node = 0;
  for (const char digit : value) node = node * 10 + static_cast<unsigned>(digit - '0');
  options.node = node;
  return true;
}

// One row an option: its name, whether a value follows it, and what it sets
// (false, with the error, for a value it refuses).
struct OptionRule {
  const char* name;
  bool takesValue;
  bool (*set)(PostOptions& options, std::string& value, std::string& error);
};

const OptionRule kOptionRules[] = {
    {"--version", false,
     [](PostOptions& o, std::string&, std::string&) { return o.version = true; }},
    {"--help", false, [](PostOptions& o, std::string&, std::string&) { return o.help = true; }},
    {"--telnet", false, [](PostOptions& o, std::string&, std::string&) { return o.telnet = true; }},
    {"--ask-name", false,
     [](PostOptions& o, std::string&, std::string&) { return o.askName = true; }},
    {"--read", false, [](PostOptions& o, std::string&, std::string&) { return o.read = true; }},
    {"--menu", false, [](PostOptions& o, std::string&, std::string&) { return o.menu = true; }},
    {"--ascii", false, [](PostOptions& o, std::string&, std::string&) { return o.ascii = true; }},
    {"--one-machine", false,
     [](PostOptions& o, std::string&, std::string&) { return o.oneMachine = true; }},
    {"--dropfile", true,
     [](PostOptions& o, std::string& value, std::string&) {
       o.dropFile = value;
       return true;
     }},
    {"--door", true,
     [](PostOptions& o, std::string& value, std::string&) {
       o.door = value;
       return true;
     }},
    {"--log", true,
     [](PostOptions& o, std::string& value, std::string&) {
       o.logFile = value;
       return true;
     }},
    {"--textfiles", true, &SetTextfiles},
    {"--poster", true, &SetPoster},
    {"--idle", true, &SetIdle},
    {"--charset", true, &SetCharset},
    {"--keys-charset", true, &SetKeysCharset},
    {"--socket", true, &SetSocket},
    {"--rows", true, &SetRows},
    {"--node", true, &SetNode},
};

// The options with the textfiles directory of the environment or the
// settings file where the command line names none (neither --textfiles nor
// a /TXTFILES( among the door's arguments), under --textfiles' rules.
PostOptions WithConfiguredTextfiles(const PostOptions& given) {
  PostOptions options = given;
  if (HasTextfilesSwitch(JoinDoorArguments(options.doorArguments))) return options;
  std::string problem;
  const std::optional<ConfiguredValue> configured = ConfiguredTextfiles(problem);
  if (!problem.empty()) RefusePost(problem);
  if (!configured) return options;
  for (const std::string& overridden : configured->overridden) LogLine(overridden);
  std::string value = configured->value;
  if (!SetTextfiles(options, value, problem)) RefusePost(configured->origin + ": " + problem);
  options.doorArguments.push_back(TextfilesSwitch(*options.textfiles));
  return options;
}

// The textfiles directory of the door's arguments as the sysop wrote it
// there (the door upper-cases it): as the door reads its tail, the last
// /TXTFILES( counts and its value runs to the first ")" or the end.
std::string WrittenTextfiles(const PostOptions& options) {
  const std::string joined = JoinDoorArguments(options.doorArguments);
  std::string upper = joined;
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  const std::size_t at = upper.rfind(kTextfilesSwitch);
  if (at == std::string::npos) return "";
  const std::size_t start = at + kTextfilesSwitch.size();
  const std::size_t end = joined.find(')', start);
  return joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::optional<PostOptions> ParsePostOptions(const std::vector<std::string>& arguments,
                                            std::string& error) {
  PostOptions options;
  std::size_t at = 0;
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--") {
      ++at;
      break;
    }
    if (argument.rfind("--", 0) != 0 && argument != "-h") break;
    // "--name=value" gives the value in the same word.
    const std::size_t equals = argument.find('=');
    const std::string name = argument == "-h" ? "--help" : argument.substr(0, equals);
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : kOptionRules) {
      if (name == candidate.name) rule = &candidate;
    }
    if (!rule) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    std::string value;
    if (!rule->takesValue && equals != std::string::npos) {
      error = name + " takes no value";
      return std::nullopt;
    }
    if (rule->takesValue && equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (rule->takesValue) {
      if (at + 1 >= arguments.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = arguments[++at];
    }
    if (!rule->set(options, value, error)) return std::nullopt;
  }
  if (options.askName && options.dropFile) {
    error = "--ask-name and --dropfile cannot be given together";
    return std::nullopt;
  }
  if (options.read && options.menu) {
    error = "--read and --menu cannot be given together";
    return std::nullopt;
  }
  options.doorArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at),
                               arguments.end());
  if (options.textfiles) options.doorArguments.push_back(TextfilesSwitch(*options.textfiles));
  return options;
}

namespace {

// One article from the caller, saved and posted; the run's exit status.
int PostArticle(const PostSetup& setup, const PostOptions& options, const std::string& knownName) {
  ArticleEditor editor(knownName.empty() ? AskName::Yes : AskName::No);
  if (!AskForArticle(editor, options)) return 0;
  const std::string callerName = knownName.empty() ? editor.name() : knownName;
  // The caller's /S is taken: before anything else the article is saved,
  // so that whatever happens from here on it is posted once.
  const WaitingArticle article = ArticleToSave(setup, editor.AnswerFile(), callerName);
  WaitingClaim claim;
  const FileFault fault = SaveWaitingArticle(setup.room, article, claim);
  if (fault != FileFault::None) {
    LogLine("the article by " + CallerTextForLog(article.poster) + " could not be saved in " +
            ShownFileName(setup.room) + ": " + FaultReason(fault) + "; nothing was posted");
    Send(kLineEnd + "The article could not be saved: nothing was posted." + kLineEnd);
    return 1;
  }
  LogLine("saved " + EntryForLog(claim.name, article) + " in " + ShownFileName(setup.room));
  return PostSaved(setup, claim);
}

// The line that tells the caller why the call ends without a choice of
// theirs: no key for the idle time, the host's stop, or the line closed.
std::string EndingOf(CallerRead read) {
  if (read == CallerRead::TimedOut) return "No key for " + IdleText(callerSession.idleSeconds());
  return HostStopRequested() ? "Stopped by the host" : "The line was closed";
}

// Shows the news; false when the caller is gone or idle, after telling why.
// The screen is --rows high, else as the telnet client reported its window,
// else `screenRows` (the drop file's or the usual).
bool ReadNews(const PostOptions& options, const BulletinNames& board, int screenRows) {
  if (!OpenLine(options)) return false;
  if (!options.screenRows) screenRows = callerSession.windowRows().value_or(screenRows);
  const Bulletin shown = options.ascii ? Bulletin::Ascii : Bulletin::Ansi;
  // The menu clears the screen after the news, so its last screen waits.
  const ReadingEnd end =
      ShowNews(callerSession, board, shown, NewsPaging{screenRows, options.menu});
  if (options.menu && (end == ReadingEnd::Shown || end == ReadingEnd::Stopped)) {
    Send(shown == Bulletin::Ansi ? "\x1B[2J\x1B[H" : "\x0C");
  }
  const std::string text = ReadingEndText(end);
  if (!text.empty()) Send(kLineEnd + text + kLineEnd);
  if (end == ReadingEnd::Idle) Send(kLineEnd + EndingOf(CallerRead::TimedOut) + "." + kLineEnd);
  return end != ReadingEnd::HungUp && end != ReadingEnd::Idle;
}

const char kMenu[] =
    "\r\n"
    "  P  Post an article\r\n"
    "  R  Read the news\r\n"
    "  L  Leave\r\n"
    "\r\n"
    "Your choice: ";

// The caller's choice at the menu: 'P', 'R' or 'L' (also for a caller who
// is gone or idle).
char MenuChoice(const PostOptions& options) {
  if (!OpenLine(options) || !Send(kMenu)) return 'L';
  for (;;) {
    char key = 0;
    const CallerRead read = callerSession.ReadKey(key);
    if (read != CallerRead::Byte) {
      if (read == CallerRead::TimedOut) {
        LogLine("no key for " + IdleText(callerSession.idleSeconds()) + " at the menu");
      }
      Send(kLineEnd + EndingOf(read) + "." + kLineEnd);
      return 'L';
    }
    const char choice = AsciiUpper(key);
    if (choice == 'Q') return 'L';
    if (choice == 'P' || choice == 'R' || choice == 'L') {
      Send(std::string(1, choice) + kLineEnd);
      return choice;
    }
  }
}

// A board of its own: the caller is named once, then posts and reads the
// news as often as wanted. The exit status is that of the last post whose
// article was left waiting, else 0.
int RunMenu(const PostSetup& setup, const PostOptions& options) {
  std::string name = setup.callerName;
  if (name.empty()) {
    ArticleEditor editor(AskName::Only);
    if (!AskForArticle(editor, options)) return 0;
    name = editor.name();
  }
  int status = 0;
  for (;;) {
    const char choice = MenuChoice(options);
    if (choice == 'L') break;
    if (choice == 'R' && !ReadNews(options, setup.board, setup.screenRows)) break;
    if (choice == 'P') {
      const int posted = PostArticle(setup, options, name);
      if (posted != 0) status = posted;
      if (HostStopRequested()) break;
    }
  }
  callerSession.Close();
  Send(kLineEnd + "Goodbye." + kLineEnd);
  return status;
}

// Root works on another user's board as that user alone, from here on
// (nothing of the board was opened yet); the log file's lines, held until
// now, go to it as that user. What the user cannot reach is refused before
// the caller types.
void TakeBoardUser(const PostOptions& configured, const std::string& door) {
  const BoardUser user =
      WorkAsBoardUser(BoardDirectoryOf(CommandTailOf(DoorTailOf(configured.doorArguments))));
  if (user.step == BoardUserStep::Refused) RefusePost(user.problem);
  ReleaseLogFile(true);
  if (user.step != BoardUserStep::Switched) return;
  const std::string works = ", as whom corvanto-post works on this board: ";
  if (!user.currentDirectoryProblem.empty()) {
    RefusePost(user.currentDirectoryProblem + works + "start it in a directory that " + user.name +
               " may read");
  }
  FileStatus status;
  if (!door.empty() && CurrentFileServices().Status(door, status) == FileFault::AccessError) {
    RefusePost("the board's user " + user.name + " may not reach the door program " + door + works +
               "install the programs where that user may run them");
  }
}

// Refuses a command line that the program does not take: the host's entry
// may put this on the caller's line, so one line goes there, and the usage
// only to a standard error of its own. Gives the exit status.
int RefuseCommandLine(const std::string& usageError) {
  const std::string line =
      "corvanto-post: " + usageError + " (corvanto-post --help shows the options)";
  KeepLogOffCallersLine();
  StartLogFile(ConfiguredLogFile());
  LogLine("refused: " + usageError);
  if (!StandardErrorIsStandardOutput()) {
    std::string usage(kUsage);
    for (std::size_t at = usage.find("\r\n"); at != std::string::npos;
         at = usage.find("\r\n", at)) {
      usage.erase(at, 1);
    }
    WriteStandardError(line + "\n" + usage);
  }
  Send(line + kLineEnd);
  return 2;
}

}  // namespace

int RunPost(const std::vector<std::string>& arguments, const std::string& programDirectory) {
  // Waiting entries are checked by the door's own reading of their tails.
  UseDoorTailReader(&ReadTailAsDoor);
  std::string usageError;
  const std::optional<PostOptions> parsed = ParsePostOptions(arguments, usageError);
  if (!parsed) return RefuseCommandLine(usageError);
  const PostOptions& options = *parsed;
  if (options.menu) WaitForReaderAfterStop();
  callerSession = CallerSession(options.idleSeconds, options.telnet);
  if (options.version) {
    Send(std::string("corvanto-post ") + kProgramVersion + "\n");
    return 0;
  }
  if (options.help) {
    Send(kUsage);
    return 0;
  }
  SetLogProgram("corvanto-post");
  // The board is said to have one machine for the door's run too.
  if (options.oneMachine) SetEnvironmentValue(kMachinesVariable, "one");
  // Root's lines wait until the run works as the board's user.
  if (RunsAsRoot()) HoldLogFile();
  // --log, else CORVANTO_LOG, else the settings file's log; the door, its
  // child, appends to the same file.
  StartLogFile(options.logFile.empty() ? ConfiguredLogFile() : options.logFile);
  KeepLogOffCallersLine();
  if (options.socket) TakeCallerSocket(*options.socket, true);
  const PostOptions configured = WithConfiguredTextfiles(options);
  // Messages and log lines name the board's files as the sysop wrote them.
  ShowDirectoryAs(WrittenTextfiles(configured));
  TakeBoardUser(configured, options.read ? std::string() : DoorProgram(options, programDirectory));
  if (options.read) {
    // Reading needs no door and no name: only the bulletins' place.
    const RunSettings settings =
        BuildRunSettings(CommandTailOf(DoorTailOf(configured.doorArguments)));
    (void)ReadNews(options, NamesOf(settings.textfilesDir, settings.filePrefix),
                   options.screenRows.value_or(kScreenRows));
    callerSession.Close();
    return 0;
  }
  const PostSetup setup = PrepareSetup(configured, programDirectory);

  if (options.menu) return RunMenu(setup, options);
  return PostArticle(setup, options, setup.callerName);
}

}  // namespace corvanto
