#include "post/PostRun.h"

#include <filesystem>
#include <system_error>

#include "ProgramVersion.h"
#include "input/CallerText.h"
#include "input/PosterIdentity.h"
#include "platform/CallerInput.h"
#include "platform/ChildProgram.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "post/ArticleEditor.h"
#include "post/DoorTail.h"
#include "post/PostStop.h"
#include "post/Preflight.h"
#include "post/TelnetInput.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const char kAnswerFileName[] = "CORVANTO.ASW";
const char kDoorDropFileName[] = "DORINFO1.DEF";
const char kDoorStem[] = "corvanto";
const std::string kLineEnd = "\r\n";

const char kUsage[] =
    "Usage: corvanto-post [--dropfile FILE | --ask-name] [--poster real|handle]\r\n"
    "                     [--textfiles DIR] [--door PATH] [--idle SECONDS] [--telnet]\r\n"
    "                     [--log FILE] [--] [door arguments...]\r\n"
    "Asks the caller for a news article and posts it with the door corvanto.\r\n";

// How the caller's bytes go out: a caller who takes none of them for the
// idle time is gone, as after a hang-up.
struct CallerLine {
  int idleSeconds = 300;
  bool telnet = false;
  bool gone = false;  // a send failed: nothing more reaches the caller
};
CallerLine callerLine;

bool Send(const std::string& bytes) {
  callerLine.gone = !SendToCaller(callerLine.telnet ? TelnetInput::Escaped(bytes) : bytes,
                                  callerLine.idleSeconds * 1000);
  return !callerLine.gone;
}

int Fail(const std::string& message) {
  LogLine(message);
  Send("corvanto-post: " + message + kLineEnd);
  return 1;
}

// The first name and the rest, split at the first run of blanks.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return {name, ""};
  const std::size_t rest = name.find_first_not_of(' ', blank);
  return {name.substr(0, blank), rest == std::string::npos ? "" : name.substr(rest)};
}

// The entry of `directory` named `name` without regard to case.
std::optional<fs::path> EntryNamed(const fs::path& directory, const std::string& name) {
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (SameDosName(entry->path().filename().string(), name)) return entry->path();
  }
  return std::nullopt;
}

// The drop file that --dropfile names: a directory is searched; a file
// missing under its spelling is looked for without regard to case.
std::optional<fs::path> NamedDropFile(const fs::path& named) {
  std::error_code error;
  if (fs::is_directory(named, error)) return FindDropFile(named);
  if (fs::exists(named, error)) return named;
  const fs::path directory = named.has_parent_path() ? named.parent_path() : fs::path(".");
  if (const std::optional<fs::path> found = EntryNamed(directory, named.filename().string())) {
    return found;
  }
  return named;
}

bool SameDirectory(const fs::path& first, const fs::path& second) {
  std::error_code error;
  return fs::equivalent(first, second, error) && !error;
}

// The poster the door makes of two name lines, as the tail of DoorTailOf
// (with /KEEPCASE) has it shown.
Text DoorPosterOf(const std::string& first, const std::string& last) {
  return PosterNameOf(BlankControlBytes(Text(first)), BlankControlBytes(Text(last)),
                      NameCase::AsWritten);
}

// Whether the host's own DORINFO1.DEF already names the caller as the
// door would show it.
bool HostDorInfoReadsRight(const std::optional<DropFile>& dropFile, const std::string& name) {
  if (!dropFile || dropFile->kind != DropFileKind::DorInfo) return false;
  if (!SameDosName(dropFile->path.filename().string(), kDoorDropFileName)) return false;
  if (dropFile->lines.size() < 12) return false;
  // A line no text can hold stops the door; the door's own file serves no better.
  const auto fits = [](const std::string& line) { return line.size() <= Text::kMaxLength; };
  if (!fits(dropFile->lines[6]) || !fits(dropFile->lines[7]) || !fits(name)) return false;
  const auto [first, last] = SplitName(name);
  return DoorPosterOf(dropFile->lines[6], dropFile->lines[7]) == DoorPosterOf(first, last);
}

// The host's drop file. One that is named must serve (else the post is
// refused); without one, or where it names nobody, the caller is asked for
// the name.
std::optional<DropFile> HostDropFile(const PostOptions& options, const fs::path& startDirectory) {
  std::optional<fs::path> dropPath;
  if (options.dropFile) {
    dropPath = NamedDropFile(*options.dropFile);
    if (!dropPath) RefusePost("no drop file is in the directory " + *options.dropFile);
  } else if (!options.askName) {
    dropPath = FindDropFile(startDirectory);
  }
  if (!dropPath) return std::nullopt;
  return ReadDropFile(*dropPath);
}

// What the run writes where the door will read it.
struct Placement {
  fs::path directory;
  std::string tail;
  bool nodeDirectory = false;  // the start directory itself
  bool linked = false;         // the start directory's link was made there
  std::vector<fs::path> written;
};

void RemoveWritten(Placement& placement) {
  std::error_code ignored;
  for (const fs::path& file : placement.written) fs::remove(file, ignored);
  placement.written.clear();
  if (placement.nodeDirectory) return;
  if (placement.linked) RemoveStartDirectoryLink(placement.directory.string());
  fs::remove(placement.directory, ignored);  // only when it is empty
}

bool WriteNew(Placement& placement, const char* name, const std::string& bytes) {
  const fs::path file = placement.directory / name;
  if (!CreateNewFile(file.string(), bytes)) return false;
  placement.written.push_back(file);
  return true;
}

std::string IdleText(int seconds) {
  if (seconds % 60 == 0) {
    const int minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Asks the caller for the article; false when nothing is to be posted,
// after telling the caller why.
bool AskForArticle(ArticleEditor& editor, int idleSeconds, bool telnet) {
  OpenCallerInput();
  TelnetInput connection;
  const bool greeted = !telnet || SendToCaller(TelnetInput::Greeting(), idleSeconds * 1000);
  bool open = greeted && Send(editor.Start());
  std::string ending;
  while (editor.outcome() == EditorOutcome::Editing) {
    char byte = 0;
    const CallerRead read = open ? ReadCallerByte(idleSeconds * 1000, byte) : CallerRead::Closed;
    if (read == CallerRead::Closed) {
      LogLine(open ? "the caller hung up: nothing was posted"
                   : "the caller took nothing for " + IdleText(idleSeconds) +
                         " (a stalled line): nothing was posted");
      ending = "The line was closed: nothing was posted.";
      break;
    }
    if (read == CallerRead::TimedOut) {
      LogLine("no key for " + IdleText(idleSeconds) + ": nothing was posted");
      ending = "No key for " + IdleText(idleSeconds) + ": nothing was posted.";
      break;
    }
    if (telnet) {
      const std::optional<char> key = connection.Take(byte);
      if (!key) continue;
      byte = *key;
    }
    open = Send(editor.Take(byte));
  }
  CloseCallerInput();
  if (editor.outcome() == EditorOutcome::Aborted) ending = "Cancelled: nothing was posted.";
  if (editor.outcome() == EditorOutcome::NoSubject) ending = "No subject: nothing was posted.";
  if (editor.outcome() == EditorOutcome::NoName) ending = "No name: nothing was posted.";
  if (!ending.empty()) {
    Send(kLineEnd + ending + kLineEnd);
    return false;
  }
  return true;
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
};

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
    if (argument.rfind("--", 0) != 0) break;
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : kOptionRules) {
      if (argument == candidate.name) rule = &candidate;
    }
    if (!rule) {
      error = "unknown option " + argument;
      return std::nullopt;
    }
    std::string value;
    if (rule->takesValue) {
      if (at + 1 >= arguments.size()) {
        error = argument + " needs a value";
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
  options.doorArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at),
                               arguments.end());
  if (options.textfiles) options.doorArguments.push_back("/TXTFILES(" + *options.textfiles + ")");
  return options;
}

int RunPost(const std::vector<std::string>& arguments, const std::string& programDirectory) {
  std::string usageError;
  const std::optional<PostOptions> parsed = ParsePostOptions(arguments, usageError);
  if (!parsed) {
    LogLine("refused: " + usageError);
    Send("corvanto-post: " + usageError + kLineEnd + kUsage);
    return 2;
  }
  const PostOptions& options = *parsed;
  callerLine.idleSeconds = options.idleSeconds;
  callerLine.telnet = options.telnet;
  if (options.version) {
    Send(std::string("corvanto-post ") + kProgramVersion + "\n");
    return 0;
  }
  if (options.help) {
    Send(kUsage);
    return 0;
  }
  SetLogProgram("corvanto-post");
  StartLogFile(options.logFile);  // the door, its child, appends to the same file
  KeepLogOffCallersLine();

  // Everything that can fail before the caller has typed a word is checked
  // first, so nobody writes an article that cannot be posted.
  std::error_code error;
  const fs::path startDirectory = fs::current_path(error);
  if (error) return Fail("the current directory cannot be read");
  const std::string door =
      options.door ? *options.door : ProgramInDirectory(programDirectory, kDoorStem);

  const std::optional<DropFile> dropFile = HostDropFile(options, startDirectory);
  const std::string hostName = dropFile ? CallerNameOf(*dropFile, options.poster) : "";

  // The node directory serves as it is when the host left the drop file in
  // the start directory and nothing of the host's stands in the way there.
  const std::string tail = DoorTailOf(options.doorArguments);
  const bool hostDorInfoServes = !hostName.empty() && HostDorInfoReadsRight(dropFile, hostName);
  const bool dorInfoNeeded = !hostDorInfoServes;
  const bool nodeDirectoryFits =
      dropFile &&
      SameDirectory(dropFile->path.has_parent_path() ? dropFile->path.parent_path() : fs::path("."),
                    startDirectory) &&
      !EntryNamed(startDirectory, kAnswerFileName) &&
      (!dorInfoNeeded || !EntryNamed(startDirectory, kDoorDropFileName));
  const std::string startName = StartDirectoryName(startDirectory.string());
  const std::optional<std::string> otherTail = TailForOtherDirectory(tail, startName);
  if (!nodeDirectoryFits && !otherTail) {
    RefusePost("the start directory " + startDirectory.string() +
               " cannot be named on the door's command line; give /TXTFILES( a full path");
  }
  PostPlan plan{door, JoinDoorArguments(options.doorArguments), {tail}};
  if (otherTail && *otherTail != tail) plan.tails.push_back(*otherTail);
  CheckPostCanSucceed(plan);

  ArticleEditor editor(hostName.empty() ? AskName::Yes : AskName::No);
  if (!AskForArticle(editor, options.idleSeconds, options.telnet)) return 0;
  const std::string callerName = hostName.empty() ? editor.name() : hostName;
  Send(kLineEnd + "Posting the article..." + kLineEnd);

  Placement placement;
  if (nodeDirectoryFits) {
    placement.directory = startDirectory;
    placement.tail = tail;
    placement.nodeDirectory = true;
    if (!WriteNew(placement, kAnswerFileName, editor.AnswerFile()) ||
        (dorInfoNeeded && !WriteNew(placement, kDoorDropFileName, DorInfoFor(callerName)))) {
      RemoveWritten(placement);
      placement = Placement{};
    }
  }
  if (placement.directory.empty()) {
    if (!otherTail) return Fail("the article could not be written: nothing was posted");
    const std::string work = MakePrivateDirectory();
    if (work.empty()) return Fail("no private directory could be made: nothing was posted");
    placement.directory = work;
    placement.tail = *otherTail;
    placement.linked = *otherTail != tail && LinkStartDirectory(work, startDirectory.string());
    const bool linkNeeded = *otherTail != tail && !placement.linked;
    if (linkNeeded || !WriteNew(placement, kAnswerFileName, editor.AnswerFile()) ||
        !WriteNew(placement, kDoorDropFileName, DorInfoFor(callerName))) {
      RemoveWritten(placement);
      return Fail("the article could not be written: nothing was posted");
    }
  }

  // A caller who is gone (a stalled line) cannot hold the door's output.
  const int status =
      RunChildProgram(fs::absolute(door).string(), placement.directory.string(), placement.tail,
                      callerLine.gone ? ChildStreams::NullDevice : ChildStreams::Shared);
  RemoveWritten(placement);
  if (status < 0) return Fail("the door program " + door + " could not be started");
  if (status != 0) Send(kLineEnd + "The article could not be posted." + kLineEnd);
  return status;
}

}  // namespace corvanto
