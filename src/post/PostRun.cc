#include "post/PostRun.h"

#include <algorithm>

#include "ProgramVersion.h"
#include "bulletin/BulletinBackups.h"
#include "bulletin/BulletinBox.h"
#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "doorline/CommandLine.h"
#include "doorline/DoorTail.h"
#include "doorline/RunSettings.h"
#include "input/BoardSettings.h"
#include "input/CallerText.h"
#include "input/PosterIdentity.h"
#include "input/SysopWord.h"
#include "input/WaitingArticles.h"
#include "input/WaitingPosts.h"
#include "platform/BoardUser.h"
#include "platform/CallerAddress.h"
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
#include "post/PostingGate.h"
#include "post/Preflight.h"
#include "textio/RunLog.h"
#include "web/WebFiles.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

const char kDoorStem[] = "corvanto";
const std::string kLineEnd = "\r\n";

const char kUsage[] =
    "Usage: corvanto-post [--dropfile FILE | --ask-name] [--poster real|handle]\r\n"
    "                     [--textfiles DIR] [--door PATH] [--idle SECONDS] [--telnet]\r\n"
    "                     [--charset auto|cp437|utf8] [--keys-charset auto|cp437|utf8]\r\n"
    "                     [--socket HANDLE] [--read | --menu] [--ascii] [--rows N]\r\n"
    "                     [--one-machine] [--hold] [--log FILE] [--node N]\r\n"
    "                     [--min-level N] [--reserve NAME] [--ban NAME]\r\n"
    "                     [--ban-address ADDRESS] [--proxy ADDRESS]\r\n"
    "                     [--posts-per-call N] [--posts-per-day N]\r\n"
    "                     [--kept-per-poster N] [--] [door arguments...]\r\n"
    "       corvanto-post -h | --help | --version\r\n"
    "Asks the caller for a news article and posts it with the door corvanto;\r\n"
    "--read shows the caller the news instead, --menu lets the caller post and\r\n"
    "read in turn.\r\n"
    "Options take their value as --name VALUE or --name=VALUE. Without --textfiles\r\n"
    "or a /TXTFILES( the directory is $CORVANTO_TEXTFILES or the textfiles setting\r\n"
    "of $CORVANTO_CONFIG or /etc/corvanto.conf. --hold keeps the article for the\r\n"
    "sysop's approval (as hold = on there). Who may post: the board's NEWS.RULES\r\n"
    "and the rule options, which only tighten it. Exit status: 0 posted or nothing\r\n"
    "to post, 1 failed, left waiting or held, 2 a command line it does not take,\r\n"
    "3 the board's rules refused the caller.\r\n";

// Takes the caller on the socket `handle` when it is one here; the
// standard streams stay otherwise. A handle on the command line is the
// sysop's word: it is used even while the standard input is a terminal, and
// one that cannot be used is logged. DOOR32.SYS names a handle on every
// host, and most of them give the caller on the standard streams all the
// same, so a handle of its that is not used is no news. Gives the handle
// where the caller is on it from now on.
std::optional<std::uint64_t> TakeCallerSocket(CallerSession& line, std::uint64_t handle,
                                              bool fromCommandLine) {
  const std::string which =
      std::string(fromCommandLine ? "--socket " : "DOOR32.SYS's socket ") + std::to_string(handle);
  const CallerSocketUse use = UseCallerSocket(handle, fromCommandLine);
  if (use == CallerSocketUse::Socket) {
    // Nothing was sent yet: the line starts anew as telnet.
    line = CallerSession(line.idleSeconds(), true);
    LogLine("the caller is on " + which + ", spoken to as telnet");
    return handle;
  }
  if (fromCommandLine) {
    LogLine(which +
            " is no connected socket of this process: the caller is on the standard "
            "streams");
  }
  return std::nullopt;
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
CallerRead ReadKeyBeforeIdleLimit(CallerSession& line, ArticleEditor& editor, int idleSeconds,
                                  bool& open, char& key) {
  if (!open) return CallerRead::Closed;
  const int warnedBefore = std::min(60, idleSeconds / 2);
  const CallerRead read = line.ReadKey((idleSeconds - warnedBefore) * 1000, key);
  if (read != CallerRead::TimedOut || warnedBefore == 0) return read;
  open = line.Send(
      editor.Notice("\a" + std::string("No key for ") + IdleText(idleSeconds - warnedBefore) +
                    ": nothing is posted if none comes within " + IdleText(warnedBefore) + "."));
  if (!open) return CallerRead::Closed;
  return line.ReadKey(warnedBefore * 1000, key);
}

// The caller's line, open with its character set settled (once, at the
// first call); false when the caller is gone.
bool OpenLine(CallerSession& line, const PostOptions& options) {
  if (!line.Open()) return false;
  line.SettleCharset(options.charset, options.keysCharset.value_or(options.charset));
  return !line.gone();
}

// Asks the caller for the article (or, with AskName::Only, the name alone);
// false when nothing is to be posted, after telling the caller why.
// A name the caller types is put to the board's rules (`gate`) before the
// caller types on.
bool AskForArticle(CallerSession& line, PostingGate& gate, ArticleEditor& editor,
                   const PostOptions& options) {
  const int idleSeconds = options.idleSeconds;
  bool open = OpenLine(line, options) && line.Send(editor.Start());
  std::string ending;
  bool nameChecked = false;
  while (editor.outcome() == EditorOutcome::Editing) {
    char key = 0;
    const CallerRead read = ReadKeyBeforeIdleLimit(line, editor, idleSeconds, open, key);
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
    const std::string shown = editor.Take(key);
    if (!editor.name().empty() && !nameChecked) {
      nameChecked = true;
      // A name asked for alone (a session that posts later) is asked about
      // the caller; the limits wait for the post.
      const bool alone = editor.outcome() == EditorOutcome::Named;
      ending = gate.WhyRefused(editor.name(), true, alone ? GateCheck::Caller : GateCheck::Post);
      if (!ending.empty()) break;
    }
    open = line.Send(shown);
  }
  line.Close();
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
    line.Send(kLineEnd + ending + kLineEnd);
    return false;
  }
  return true;
}

// What the run knows before the caller types: where the door is, who
// posts, and where the article waits until it is in the bulletins.
struct PostSetup {
  std::string door;
  std::string callerName;           // empty: the drop file names nobody
  std::string tail;                 // the door's tail as the host gave it
  std::string room;                 // the waiting room, ending with "\"
  std::string textfilesFromEntry;   // the textfiles directory as a door in an entry reaches it
  BulletinNames board;              // the bulletins that the door rebuilds
  bool doorKeepsAnswer = false;     // the tail holds /NOKILL
  int screenRows = kScreenRows;     // the caller's, which the news pauses at
  bool hold = false;                // each article waits for the sysop's approval
  std::vector<std::string> notify;  // the sysop's word command; empty: none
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

// Hold mode and the sysop's word command, from the options, the board's
// rules (`gate`) and the settings file; a setting that cannot be read
// refuses the post. The article is held where any of them says so; the
// command is this machine's alone.
void TakeSysopSettings(const PostOptions& options, const PostingGate& gate, PostSetup& setup) {
  const HoldReading hold = ConfiguredHold();
  if (!hold.problem.empty()) RefusePost(hold.problem);
  setup.hold = hold.on || options.hold || gate.holds();
  const ConfiguredReading notify = ConfiguredNotify();
  if (!notify.problem.empty()) RefusePost(notify.problem);
  if (!notify.value) return;
  const SysopWordReading command = SysopWordCommand(notify.value->value);
  if (!command.problem.empty()) RefusePost(notify.value->origin + ": " + command.problem);
  setup.notify = command.words;
}

// Everything that can fail before the caller has typed a word is checked
// first, so nobody writes an article that cannot be posted; a set-up that
// cannot serve refuses the post.
// The board's rules are read into `gate` for the caller, on the socket
// `callerSocket` where the command line named one in use.
PostSetup PrepareSetup(CallerSession& line, PostingGate& gate, const PostOptions& options,
                       const PostStart& start, std::optional<std::uint64_t> callerSocket) {
  const std::string startDirectory = CurrentDirectory();
  if (startDirectory.empty()) RefusePost("the current directory cannot be read");
  PostSetup setup;
  setup.door = DoorProgram(options, start.programDirectory);
  // What an older version left in the node directory never stands in for
  // the host's drop file.
  RemoveOwnStaleFiles(startDirectory);
  if (options.dropFile) {
    const std::string where = DirectoryPart(*options.dropFile);
    if (!where.empty()) RemoveOwnStaleFiles(where);
  }
  const std::optional<DropFile> dropFile = HostDropFile(options, startDirectory);
  const std::optional<std::uint64_t> handle = dropFile ? TelnetHandleOf(*dropFile) : std::nullopt;
  if (handle && !options.socket) callerSocket = TakeCallerSocket(line, *handle, false);
  setup.callerName = dropFile ? FittedCallerName(CallerNameOf(*dropFile, options.poster)) : "";
  const std::optional<int> dropFileRows = dropFile ? ScreenRowsOf(*dropFile) : std::nullopt;
  setup.screenRows = options.screenRows.value_or(dropFileRows.value_or(kScreenRows));
  setup.tail = DoorTailOf(options.doorArguments);
  CheckPostCanSucceed(PostPlan{
      setup.door, JoinDoorArguments(options.doorArguments), {setup.tail}, start.commandLineLength});
  setup.door = AbsoluteName(setup.door);
  PlaceWaitingRoom(setup);
  CallerFacts facts;
  facts.name = setup.callerName;
  facts.dropFile = dropFile.has_value();
  if (dropFile) {
    facts.level = SecurityLevelOf(*dropFile);
    facts.sysopName = SysopNameOf(*dropFile);
  }
  facts.peer = CallerPeerAddress(callerSocket);
  facts.node = ShownFileName(startDirectory);
  gate.Open(setup.board, options.rules, facts);
  TakeSysopSettings(options, gate, setup);
  return setup;
}

// The article as it waits: the answer, the caller named as the door shows
// them, and the tail that posts it under today's date.
WaitingArticle ArticleToSave(const PostSetup& setup, const std::string& answer,
                             const std::string& callerName) {
  WaitingArticle article;
  article.answer = answer;
  article.savedAt = LocalTimeNow();
  article.poster = kDefaultPosterName;
  article.doorKeepsAnswer = setup.doorKeepsAnswer;
  if (!callerName.empty()) {
    article.dorInfo = DorInfoFor(callerName);
    const auto [first, last] = SplitName(callerName);
    article.poster = DoorPosterOf(first, last).bytes();
  }
  // Dated the day it was saved, as the waiting room's check will read it.
  article.doorTail = TailInWaitingEntry(setup.tail, setup.textfilesFromEntry,
                                        DateTextOf(article.savedAt.date).bytes());
  if (setup.hold) article.outcome = EntryOutcome::AwaitingApproval;
  return article;
}

// Tells the caller in one short line that another node holds the board's
// lock, so that the wait of the door that follows is understood; the door,
// which waits, logs it.
void TellHeldLock(CallerSession& line, const BulletinNames& board) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  const FileFault fault = files.Lock(board.lock.bytes(), 0, handle);
  if (fault == FileFault::None) (void)files.Unlock(handle);
  if (fault != FileFault::PermissionDenied) return;
  const std::string notice = LockHeldNotice(board);
  line.Send(notice + kLineEnd);
}

// Refreshes the web files after posts and logs how long it took, where the
// board has them.
void RefreshAndLog(const BulletinNames& board) {
  WebSetting setting;
  bool on = false;
  const std::int64_t started = SteadyMilliseconds();
  if (!RefreshWebFiles(CurrentFileServices(), board).empty()) return;  // the failure is logged
  if (ReadWebSetting(CurrentFileServices(), board, setting, on) == FileFault::None && on) {
    LogLine("refreshed the web page and feed in " + std::to_string(SteadyMilliseconds() - started) +
            " ms");
  }
}

// The word of what became of the caller's article, to the sysop's command.
void TellSysopOf(const PostSetup& setup, const WaitingArticle& article, const std::string& entry,
                 const WaitingPostsResult& result) {
  if (setup.notify.empty()) return;
  const std::string state = result.ownPosted             ? "posted"
                            : result.ownAwaitingApproval ? "awaiting-approval"
                            : result.ownSetAside         ? "set-aside"
                                                         : "waiting";
  TellSysop(
      setup.notify,
      ArticleWord{article.poster, article.answer.substr(0, article.answer.find_first_of("\r\n")),
                  entry, state, TimeText(article.savedAt), ShownFileName(setup.room)});
}

// A board whose first bulletins this run makes keeps backups from the start.
void KeepBackupsOfNewBoard(const BulletinNames& board) {
  if (TurnBackupsOnForNewBoard(board)) {
    LogLine("backups turned on for the new board " + ShownFileName(board.stem.bytes()) +
            ", keeping the last " + std::to_string(kDefaultBackupCount) +
            " replaced pairs (corvanto-admin backups off turns them off)");
  }
}

// Posts the waiting room up to this caller's article, tells the caller what
// became of it, and only then posts what waits after it (as far as no
// other node's run holds the next entry: that run goes on from there).
int PostSaved(CallerSession& line, const PostSetup& setup, const WaitingArticle& article,
              WaitingClaim& claim) {
  const std::string entry = claim.name;
  if (setup.hold) LogLine("held " + EntryForLog(entry, article) + " for the sysop's approval");
  line.Send(kLineEnd + (setup.hold ? "Saving the article..." : "Posting the article...") +
            kLineEnd);
  // A held article makes no bulletins: its approval does.
  if (!setup.hold) KeepBackupsOfNewBoard(setup.board);
  // The door that posts it waits for another node's lock: the caller hears why.
  if (!setup.hold) TellHeldLock(line, setup.board);
  // The doors' own screens (banner, status row) are the sysop's: they go
  // to the log, and the caller reads one plain line of what became of it.
  const WaitingPostsResult result =
      PostWaitingArticles(setup.room, setup.door, &claim, "", ChildStreams::OutputCaptured);
  line.Send(kLineEnd +
            (result.ownPosted     ? "Done. The article is posted: the news bulletins show it now."
             : result.ownSetAside ? "The article could not be posted: it is kept for the sysop."
             : result.ownAwaitingApproval
                 ? "The article is saved: it waits for the sysop, who posts it once approved."
                 : "The article is saved and will be posted later.") +
            kLineEnd);
  TellSysopOf(setup, article, entry, result);
  int posted = result.posted;
  // A set-aside article stops nothing, nor one that waits for the sysop:
  // the later ones go on as well.
  if ((result.ownPosted || result.ownSetAside || result.ownAwaitingApproval) &&
      !HostStopRequested()) {
    posted += PostWaitingBacklog(setup.room, setup.door, ChildStreams::OutputCaptured).posted;
  }
  // The web files follow the bulletins, after the caller is told; a
  // failure there is only logged, as the articles stand posted whatever
  // becomes of them.
  if (posted > 0) RefreshAndLog(setup.board);
  if (result.ownPosted) return 0;
  return result.failedStatus > 0 && !result.ownAwaitingApproval ? result.failedStatus : 1;
}

}  // namespace

std::string DorInfoFor(const std::string& callerName) {
  const auto [first, last] = SplitName(callerName);
  const std::string lines[] = {std::string(kOwnDorInfoMark),
                               "SYSOP",
                               "",
                               "COM0",
                               "0 BAUD,N,8,1",
                               "0",
                               first,
                               last,
                               "",
                               "1",
                               "0",
                               "60"};
  std::string file;
  for (const std::string& line : lines) file += line + kLineEnd;
  return file;
}

namespace {

// Why an option's value is refused, as the usage error says it; nothing
// where the value is taken.
using Refusal = std::optional<std::string>;

// The door finds its switches anywhere in its upper-cased tail, so a
// directory such as /srv/bbs/ansis would also read as /ANSI; written with
// backslashes, which the door takes as separators, it holds no switch.
Refusal SetTextfiles(PostOptions& options, std::string& value) {
  for (char& byte : value) {
    if (byte == '/') byte = '\\';
  }
  std::string upper = value;
  for (char& byte : upper) byte = AsciiUpper(byte);
  if (upper.find_first_of(")?") != std::string::npos || upper.find("HELP") != std::string::npos) {
    return "--textfiles takes a directory without \")\", \"?\" or \"HELP\" in its name";
  }
  options.textfiles = value;
  return std::nullopt;
}

Refusal SetPoster(PostOptions& options, std::string& value) {
  if (value != "real" && value != "handle") {
    return "--poster takes real or handle";
  }
  options.poster = value == "real" ? PosterChoice::RealName : PosterChoice::Handle;
  return std::nullopt;
}

Refusal SetCharset(PostOptions& options, std::string& value) {
  const std::optional<CharsetChoice> choice = CharsetChoiceOf(value);
  if (!choice) {
    return "--charset takes auto, cp437 or utf8";
  }
  options.charset = *choice;
  return std::nullopt;
}

Refusal SetKeysCharset(PostOptions& options, std::string& value) {
  const std::optional<CharsetChoice> choice = CharsetChoiceOf(value);
  if (!choice) {
    return "--keys-charset takes auto, cp437 or utf8";
  }
  options.keysCharset = *choice;
  return std::nullopt;
}

Refusal SetSocket(PostOptions& options, std::string& value) {
  options.socket = HandleNumber(value);
  if (!options.socket) return "--socket takes the socket's handle, a decimal number";
  return std::nullopt;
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

Refusal SetRows(PostOptions& options, std::string& value) {
  const std::optional<int> rows = NumberIn(value, 0, 250);
  if (!rows || (*rows > 0 && *rows < 5)) {
    return "--rows takes the caller's screen rows, 5 to 250, or 0 for no pauses";
  }
  options.screenRows = *rows;
  return std::nullopt;
}

Refusal SetIdle(PostOptions& options, std::string& value) {
  int seconds = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9' || seconds > 86400) {
      seconds = -1;
      break;
    }
    seconds = seconds * 10 + (digit - '0');
  }
  if (value.empty() || seconds < 1 || seconds > 86400) {
    return "--idle takes a number of seconds from 1 to 86400";
  }
  options.idleSeconds = seconds;
  return std::nullopt;
}

Refusal SetNode(PostOptions& options, std::string& value) {
  const bool digits = !value.empty() && value.size() <= 2 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    return "--node takes the node's number, from 0 to 99";
  }
  unsigned node = 0;
  for (const char digit : value) node = node * 10 + static_cast<unsigned>(digit - '0');
  options.node = node;
  return std::nullopt;
}

// One row an option: its name, and either the flag it sets or, for an
// option that a value follows, what it sets (the usage error, for a value
// it refuses).
struct OptionRule {
  const char* name;
  bool PostOptions::*flag;
  Refusal (*set)(PostOptions& options, std::string& value);
};

const OptionRule kOptionRules[] = {
    {"--version", &PostOptions::version, nullptr},
    {"--help", &PostOptions::help, nullptr},
    {"--telnet", &PostOptions::telnet, nullptr},
    {"--ask-name", &PostOptions::askName, nullptr},
    {"--read", &PostOptions::read, nullptr},
    {"--menu", &PostOptions::menu, nullptr},
    {"--ascii", &PostOptions::ascii, nullptr},
    {"--one-machine", &PostOptions::oneMachine, nullptr},
    {"--hold", &PostOptions::hold, nullptr},
    {"--dropfile", nullptr,
     [](PostOptions& o, std::string& value) -> Refusal {
       o.dropFile = value;
       return std::nullopt;
     }},
    {"--door", nullptr,
     [](PostOptions& o, std::string& value) -> Refusal {
       o.door = value;
       return std::nullopt;
     }},
    {"--log", nullptr,
     [](PostOptions& o, std::string& value) -> Refusal {
       o.logFile = value;
       return std::nullopt;
     }},
    {"--textfiles", nullptr, &SetTextfiles},
    {"--poster", nullptr, &SetPoster},
    {"--idle", nullptr, &SetIdle},
    {"--charset", nullptr, &SetCharset},
    {"--keys-charset", nullptr, &SetKeysCharset},
    {"--socket", nullptr, &SetSocket},
    {"--rows", nullptr, &SetRows},
    {"--node", nullptr, &SetNode},
    {"--min-level", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kMinimumLevelRule, v); }},
    {"--reserve", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kReserveRule, v); }},
    {"--ban", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kBanRule, v); }},
    {"--ban-address", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kBanAddressRule, v); }},
    {"--proxy", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kProxyRule, v); }},
    {"--posts-per-call", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kPerCallRule, v); }},
    {"--posts-per-day", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kPerDayRule, v); }},
    {"--kept-per-poster", nullptr,
     [](PostOptions& o, std::string& v) { return AddPostingRule(o.rules, kKeptRule, v); }},
};

// The options with the textfiles directory of the environment or the
// settings file where the command line names none (neither --textfiles nor
// a /TXTFILES( among the door's arguments), under --textfiles' rules.
PostOptions WithConfiguredTextfiles(const PostOptions& given) {
  PostOptions options = given;
  if (HasTextfilesSwitch(JoinDoorArguments(options.doorArguments))) return options;
  const ConfiguredReading configured = ConfiguredTextfiles();
  if (!configured.problem.empty()) RefusePost(configured.problem);
  if (!configured.value) return options;
  for (const std::string& overridden : configured.value->overridden) LogLine(overridden);
  std::string value = configured.value->value;
  if (const Refusal refusal = SetTextfiles(options, value)) {
    RefusePost(configured.value->origin + ": " + *refusal);
  }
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

PostOptionsReading ParsePostOptions(const std::vector<std::string>& arguments) {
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
      return {std::nullopt, "unknown option " + name};
    }
    std::string value;
    const bool takesValue = rule->flag == nullptr;
    if (!takesValue && equals != std::string::npos) {
      return {std::nullopt, name + " takes no value"};
    }
    if (takesValue && equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (takesValue) {
      if (at + 1 >= arguments.size()) {
        return {std::nullopt, name + " needs a value"};
      }
      value = arguments[++at];
    }
    if (!takesValue) {
      options.*(rule->flag) = true;
    } else if (Refusal refusal = rule->set(options, value)) {
      return {std::nullopt, std::move(*refusal)};
    }
  }
  if (options.askName && options.dropFile) {
    return {std::nullopt, "--ask-name and --dropfile cannot be given together"};
  }
  if (options.read && options.menu) {
    return {std::nullopt, "--read and --menu cannot be given together"};
  }
  options.doorArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at),
                               arguments.end());
  if (options.textfiles) options.doorArguments.push_back(TextfilesSwitch(*options.textfiles));
  return {options, {}};
}

namespace {

// One article from the caller, saved and posted; the run's exit status.
int PostArticle(CallerSession& line, PostingGate& gate, const PostSetup& setup,
                const PostOptions& options, const std::string& knownName) {
  // The board's rules are asked before the caller types: a name typed is
  // asked about once it is given.
  if (const std::string refusal = gate.WhyRefused(knownName, false); !refusal.empty()) {
    line.Send(kLineEnd + refusal + kLineEnd);
    return kRefusedStatus;
  }
  ArticleEditor editor(knownName.empty() ? AskName::Yes : AskName::No);
  if (!AskForArticle(line, gate, editor, options)) return gate.refused() ? kRefusedStatus : 0;
  const std::string callerName = knownName.empty() ? editor.name() : knownName;
  // The caller's /S is taken: before anything else the article is saved,
  // so that whatever happens from here on it is posted once.
  const WaitingArticle article = ArticleToSave(setup, editor.AnswerFile(), callerName);
  WaitingClaim claim;
  FileFault fault = FileFault::None;
  // The limits are asked again as it is saved: other callers may have
  // posted while this one typed.
  const GateSave gated = gate.SaveWithinLimits(callerName, editor.subject(), [&] {
    fault = SaveWaitingArticle(setup.room, article, claim);
    return fault == FileFault::None;
  });
  if (!gated.told.empty()) {
    line.Send(kLineEnd + gated.told + kLineEnd);
    return gated.status;
  }
  if (fault != FileFault::None) {
    LogLine("the article by " + CallerTextForLog(article.poster) + " could not be saved in " +
            ShownFileName(setup.room) + ": " + FaultReason(fault) + "; nothing was posted");
    line.Send(kLineEnd + "The article could not be saved: nothing was posted." + kLineEnd);
    return 1;
  }
  LogLine("saved " + EntryForLog(claim.name, article) + " in " + ShownFileName(setup.room));
  return PostSaved(line, setup, article, claim);
}

// The line that tells the caller why the call ends without a choice of
// theirs: no key for the idle time, the host's stop, or the line closed.
std::string EndingOf(const CallerSession& line, CallerRead read) {
  if (read == CallerRead::TimedOut) return "No key for " + IdleText(line.idleSeconds());
  return HostStopRequested() ? "Stopped by the host" : "The line was closed";
}

// Shows the news; false when the caller is gone or idle, after telling why.
// The screen is --rows high, else as the telnet client reported its window,
// else `screenRows` (the drop file's or the usual).
bool ReadNews(CallerSession& line, const PostOptions& options, const BulletinNames& board,
              int screenRows) {
  if (!OpenLine(line, options)) return false;
  if (!options.screenRows) screenRows = line.windowRows().value_or(screenRows);
  const Bulletin shown = options.ascii ? Bulletin::Ascii : Bulletin::Ansi;
  // The menu clears the screen after the news, so its last screen waits.
  const ReadingEnd end = ShowNews(line, board, shown, NewsPaging{screenRows, options.menu});
  if (options.menu && (end == ReadingEnd::Shown || end == ReadingEnd::Stopped)) {
    line.Send(ClearScreenCode(shown));
  }
  const std::string text = ReadingEndText(end);
  if (!text.empty()) line.Send(kLineEnd + text + kLineEnd);
  if (end == ReadingEnd::Idle)
    line.Send(kLineEnd + EndingOf(line, CallerRead::TimedOut) + "." + kLineEnd);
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
char MenuChoice(CallerSession& line, const PostOptions& options) {
  if (!OpenLine(line, options) || !line.Send(kMenu)) return 'L';
  for (;;) {
    char key = 0;
    const CallerRead read = line.ReadKey(key);
    if (read != CallerRead::Byte) {
      if (read == CallerRead::TimedOut) {
        LogLine("no key for " + IdleText(line.idleSeconds()) + " at the menu");
      }
      line.Send(kLineEnd + EndingOf(line, read) + "." + kLineEnd);
      return 'L';
    }
    const char choice = AsciiUpper(key);
    if (choice == 'Q') return 'L';
    if (choice == 'P' || choice == 'R' || choice == 'L') {
      line.Send(std::string(1, choice) + kLineEnd);
      return choice;
    }
  }
}

// A board of its own: the caller is named once, then posts and reads the
// news as often as wanted. The exit status is that of the last post whose
// article was left waiting, else 0.
int RunMenu(CallerSession& line, PostingGate& gate, const PostSetup& setup,
            const PostOptions& options) {
  std::string name = setup.callerName;
  if (name.empty()) {
    // Who calls is asked about before the name.
    if (const std::string refusal = gate.WhyRefused("", false, GateCheck::Caller);
        !refusal.empty()) {
      line.Send(kLineEnd + refusal + kLineEnd);
      return kRefusedStatus;
    }
    ArticleEditor editor(AskName::Only);
    if (!AskForArticle(line, gate, editor, options)) return gate.refused() ? kRefusedStatus : 0;
    name = editor.name();
  }
  int status = 0;
  for (;;) {
    const char choice = MenuChoice(line, options);
    if (choice == 'L') break;
    if (choice == 'R' && !ReadNews(line, options, setup.board, setup.screenRows)) break;
    if (choice == 'P') {
      const int posted = PostArticle(line, gate, setup, options, name);
      if (posted != 0) status = posted;
      if (HostStopRequested()) break;
    }
  }
  line.Close();
  line.Send(kLineEnd + "Goodbye." + kLineEnd);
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
  CallerSession().Send(line + kLineEnd);
  return 2;
}

}  // namespace

int RunPost(const std::vector<std::string>& arguments, const PostStart& start) {
  const PostOptionsReading parsed = ParsePostOptions(arguments);
  if (!parsed.options) return RefuseCommandLine(parsed.error);
  const PostOptions& options = *parsed.options;
  if (options.menu) WaitForReaderAfterStop();
  // The caller's line: every byte to the caller and every key passes here.
  CallerSession line(options.idleSeconds, options.telnet);
  if (options.version) {
    line.Send(std::string("corvanto-post ") + kProgramVersion + "\n");
    return 0;
  }
  if (options.help) {
    line.Send(kUsage);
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
  const std::optional<std::uint64_t> callerSocket =
      options.socket ? TakeCallerSocket(line, *options.socket, true) : std::nullopt;
  // Who may post, by the board's rules.
  PostingGate gate;
  const PostOptions configured = WithConfiguredTextfiles(options);
  // Messages and log lines name the board's files as the sysop wrote them.
  ShowDirectoryAs(WrittenTextfiles(configured));
  TakeBoardUser(configured,
                options.read ? std::string() : DoorProgram(options, start.programDirectory));
  if (options.read) {
    // Reading needs no door and no name: only the bulletins' place.
    const RunSettings settings =
        BuildRunSettings(CommandTailOf(DoorTailOf(configured.doorArguments)));
    const BulletinNames board = NamesOf(settings.textfilesDir, settings.filePrefix);
    // A named proxy's line comes first on the line of a reader too.
    CallerFacts reader;
    reader.peer = CallerPeerAddress(callerSocket);
    gate.Open(board, options.rules, reader, true);
    (void)ReadNews(line, options, board, options.screenRows.value_or(kScreenRows));
    line.Close();
    return 0;
  }
  const PostSetup setup = PrepareSetup(line, gate, configured, start, callerSocket);

  if (options.menu) return RunMenu(line, gate, setup, options);
  return PostArticle(line, gate, setup, options, setup.callerName);
}

}  // namespace corvanto
