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
    "Usage: corvanto-post [--dropfile FILE] [--poster real|handle] [--textfiles DIR]\r\n"
    "                     [--door PATH] [--idle SECONDS] [--telnet] [--log FILE]\r\n"
    "                     [--] [door arguments...]\r\n"
    "Asks the caller for a news article and posts it with the door corvanto.\r\n";

void Send(const std::string& bytes) {
  WriteStandardOutput(bytes);
  FlushStandardOutput();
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
  Send((telnet ? TelnetInput::Greeting() : std::string()) + editor.Start());
  std::string ending;
  while (editor.outcome() == EditorOutcome::Editing) {
    char byte = 0;
    const CallerRead read = ReadCallerByte(idleSeconds * 1000, byte);
    if (read == CallerRead::Closed) {
      ending = "The line was closed: nothing was posted.";
      break;
    }
    if (read == CallerRead::TimedOut) {
      ending = "No key for " + IdleText(idleSeconds) + ": nothing was posted.";
      break;
    }
    if (telnet) {
      const std::optional<char> key = connection.Take(byte);
      if (!key) continue;
      byte = *key;
    }
    Send(editor.Take(byte));
  }
  CloseCallerInput();
  if (editor.outcome() == EditorOutcome::Aborted) ending = "Cancelled: nothing was posted.";
  if (editor.outcome() == EditorOutcome::NoSubject) ending = "No subject: nothing was posted.";
  if (!ending.empty()) {
    Send(kLineEnd + ending + kLineEnd);
    return false;
  }
  return true;
}

}  // namespace

std::string DorInfoFor(const std::string& callerName) {
  const auto [first, last] = SplitName(callerName);
  const std::string lines[] = {"CORVANTO-POST", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0",
                               first, last, "", "1", "0", "60"};
  std::string file;
  for (const std::string& line : lines) file += line + kLineEnd;
  return file;
}

std::optional<PostOptions> ParsePostOptions(const std::vector<std::string>& arguments,
                                            std::string& error) {
  PostOptions options;
  std::size_t at = 0;
  const auto valueOf = [&](const std::string& option, std::string& value) {
    if (at + 1 >= arguments.size()) {
      error = option + " needs a value";
      return false;
    }
    value = arguments[++at];
    return true;
  };
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    std::string value;
    if (argument == "--") {
      ++at;
      break;
    }
    if (argument == "--version") {
      options.version = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--telnet") {
      options.telnet = true;
    } else if (argument == "--dropfile") {
      if (!valueOf(argument, value)) return std::nullopt;
      options.dropFile = value;
    } else if (argument == "--textfiles") {
      if (!valueOf(argument, value)) return std::nullopt;
      // The door finds its switches anywhere in its upper-cased tail, so a
      // directory such as /srv/bbs/ansis would also read as /ANSI; written
      // with backslashes, which the door takes as separators, it holds no
      // switch.
      for (char& byte : value) {
        if (byte == '/') byte = '\\';
      }
      std::string upper = value;
      for (char& byte : upper) {
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
      }
      if (upper.find_first_of(")?") != std::string::npos ||
          upper.find("HELP") != std::string::npos) {
        error = "--textfiles takes a directory without \")\", \"?\" or \"HELP\" in its name";
        return std::nullopt;
      }
      options.textfiles = value;
    } else if (argument == "--log") {
      if (!valueOf(argument, value)) return std::nullopt;
      options.logFile = value;
    } else if (argument == "--door") {
      if (!valueOf(argument, value)) return std::nullopt;
      options.door = value;
    } else if (argument == "--poster") {
      if (!valueOf(argument, value)) return std::nullopt;
      if (value == "real") {
        options.poster = PosterChoice::RealName;
      } else if (value == "handle") {
        options.poster = PosterChoice::Handle;
      } else {
        error = "--poster takes real or handle";
        return std::nullopt;
      }
    } else if (argument == "--idle") {
      if (!valueOf(argument, value)) return std::nullopt;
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
        return std::nullopt;
      }
      options.idleSeconds = seconds;
    } else if (argument.rfind("--", 0) == 0) {
      error = "unknown option " + argument;
      return std::nullopt;
    } else {
      break;
    }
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
    Send("corvanto-post: " + usageError + kLineEnd + kUsage);
    return 2;
  }
  const PostOptions& options = *parsed;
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
  if (!fs::is_regular_file(door, error)) return Fail("the door program " + door + " is missing");

  std::optional<fs::path> dropPath;
  if (options.dropFile) {
    dropPath = NamedDropFile(*options.dropFile);
  } else {
    dropPath = FindDropFile(startDirectory);
  }
  const std::optional<DropFile> dropFile =
      dropPath ? ReadDropFile(*dropPath) : std::optional<DropFile>();
  const std::string callerName = dropFile ? CallerNameOf(*dropFile, options.poster) : "";

  // The node directory serves as it is when the host left the drop file in
  // the start directory and nothing of the host's stands in the way there.
  const std::string tail = DoorTailOf(options.doorArguments);
  const bool hostDorInfoServes = HostDorInfoReadsRight(dropFile, callerName);
  const bool dorInfoNeeded = !callerName.empty() && !hostDorInfoServes;
  const bool nodeDirectoryFits =
      dropFile && SameDirectory(dropFile->path.has_parent_path() ? dropFile->path.parent_path()
                                                                 : fs::path("."),
                                startDirectory) &&
      !EntryNamed(startDirectory, kAnswerFileName) &&
      (!dorInfoNeeded || !EntryNamed(startDirectory, kDoorDropFileName));
  const std::string startName = StartDirectoryName(startDirectory.string());
  const std::optional<std::string> otherTail = TailForOtherDirectory(tail, startName);
  if (!nodeDirectoryFits && !otherTail) {
    return Fail("the start directory " + startDirectory.string() +
                " cannot be named on the door's command line; give /TXTFILES( a full path");
  }

  ArticleEditor editor;
  if (!AskForArticle(editor, options.idleSeconds, options.telnet)) return 0;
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
        (!callerName.empty() &&
         !WriteNew(placement, kDoorDropFileName, DorInfoFor(callerName)))) {
      RemoveWritten(placement);
      return Fail("the article could not be written: nothing was posted");
    }
  }

  const int status =
      RunChildProgram(fs::absolute(door).string(), placement.directory.string(), placement.tail);
  RemoveWritten(placement);
  if (status < 0) return Fail("the door program " + door + " could not be started");
  if (status != 0) Send(kLineEnd + "The article could not be posted." + kLineEnd);
  return status;
}

}  // namespace corvanto
