/*
 * Carries out the commands that show a board as a web page or a news feed and that keep those
 * files in a directory. TakeWords sorts the words, the board's stored web setting fills in what
 * they leave out, and a ByteSink carries the page or feed to standard output or to a named file.
 * Named outputs and the setting itself go through FileReplacement and take their place only at
 * Commit. Other commands call RefreshWebAfterChange once they have changed the board.
 */
#include "admin/WebCommands.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "admin/AdminBoard.h"
#include "bulletin/FileReplacement.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "textio/RunLog.h"
#include "textio/TextFile.h"
#include "web/NewsFeed.h"
#include "web/WebFiles.h"
#include "web/WebPage.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

[[noreturn]] void UsageError(const std::string& message) { StopAdminUsage(message); }

const std::string kDryRunEnd = " (dry run: nothing changed)";

class StandardOutputSink final : public ByteSink {
 public:
  void Put(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
};

// Holds only a reference: the FileReplacement must outlive it, and Commit stays with whoever made
// both.
class ReplacementSink final : public ByteSink {
 public:
  explicit ReplacementSink(FileReplacement& replacement) : replacement_(replacement) {}
  void Put(std::string_view bytes) override { WriteText(replacement_.file(), bytes); }

 private:
  FileReplacement& replacement_;
};

// The options of a command: each takes a value, as "--name VALUE" or
// "--name=VALUE"; `flags` take none.
struct CommandWords {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> flags;
  std::vector<std::string> operands;
};

// Sorts the words into operands, flags and options with values, and stops the tool at the first
// unknown one. A lone "-" counts as an operand. A flag must match the whole word, so "--ascii=1"
// is no flag and, not being a valued option either, is refused.
CommandWords TakeWords(const char* command, const std::vector<std::string>& words,
                       std::initializer_list<const char*> valued,
                       std::initializer_list<const char*> flags) {
  CommandWords taken;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (!word.starts_with("-") || word == "-") {
      taken.operands.push_back(word);
      continue;
    }
    // Only the first '=' splits: "--title=a=b" gives the value "a=b". Without one, npos makes the
    // whole word the name.
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    bool known = false;
    for (const char* flag : flags) {
      if (word == flag) known = true;
    }
    if (known) {
      taken.flags.push_back(word);
      continue;
    }
    for (const char* option : valued) {
      if (name == option) known = true;
    }
    if (!known) UsageError(std::string(command) + ": unexpected " + word);
    if (equals != std::string::npos) {
      taken.options.emplace_back(name, word.substr(equals + 1));
    } else if (at + 1 < words.size()) {
      // The next word is the value whatever it looks like, even with a leading dash; the increment
      // keeps it from being read again as a word of its own.
      taken.options.emplace_back(name, words[++at]);
    } else {
      UsageError(std::string(command) + ": " + name + " needs a value");
    }
  }
  return taken;
}

// The last one given wins, across both spellings: "-o a --output b" gives b. An option that was
// not given yields no value, which differs from an empty one: web on relies on that for
// --base-url.
std::optional<std::string> OptionOf(const CommandWords& words, std::string_view a,
                                    std::string_view b = "") {
  std::optional<std::string> value;
  for (const auto& [name, given] : words.options) {
    if (name == a || (!b.empty() && name == b)) value = given;
  }
  return value;
}

std::string CheckedTitle(const std::string& title) {
  const std::string problem = WebTitleProblem(title);
  if (!problem.empty()) UsageError("--title: " + problem);
  return title;
}

// The board's web setting as it stands; off where there is none.
WebSetting SettingOf(const BoardPlace& names, bool& on) {
  WebSetting setting;
  const FileFault fault = ReadWebSetting(CurrentFileServices(), names, setting, on);
  if (fault != FileFault::None) {
    StopAdmin(ShownFileName(WebSettingName(names).bytes()) + ": " + FaultReason(fault));
  }
  return setting;
}

// The title a command shows: --title, else the setting's, else the default.
std::string TitleFor(const BoardPlace& names, const CommandWords& words) {
  // A title among the words ends the search, so the setting is not read here at all.
  if (const auto title = OptionOf(words, "--title")) return CheckedTitle(*title);
  bool on = false;
  const WebSetting setting = SettingOf(names, on);
  return on ? setting.title : DefaultBoardTitle(names);
}

// The bulletin that html and feed read, which must be there.
std::string BulletinToShow(const BoardPlace& names, bool ascii) {
  const std::string name = ascii ? names.ascii.bytes() : names.ansi.bytes();
  if (StatusOf(Text(name)).kind != EntryKind::File)
    StopAdmin(names.Shown(name) + ": no such bulletin");
  return name;
}

// The file as it finally stands, for comparing two names of it: the file a
// link names, as the system shows it.
std::string FinalShownName(const std::string& name) {
  std::string final = name;
  // Set back to the given name on a fault, so that the comparison still has a name to go by.
  if (CurrentFileServices().FinalName(name, final) != FileFault::None) final = name;
  return ShownFileName(final);
}

// Stops the tool when `output` names one of the board's bulletins (under any
// spelling, through a link), which only a commit under the lock replaces.
void RefuseBulletinOutput(const BoardPlace& names, const std::string& output, const char* what) {
  const std::string wanted = FinalShownName(output);
  for (const Text* bulletin : {&names.ansi, &names.ascii}) {
    if (SameDosName(wanted, FinalShownName(bulletin->bytes()))) {
      StopAdmin(output + " is the bulletin " + names.Shown(bulletin->bytes()) +
                ", which only the door and the tool's changes replace, under the board's lock: " +
                "write the " + what + " elsewhere (nothing was written)");
    }
  }
}

// Writes what `write` gives to standard output, or to `output` whole; a
// dry run only says so for a file. An output that names a bulletin is
// refused.
void WriteOut(const BoardPlace& names, const std::optional<std::string>& output, const char* what,
              bool dryRun, const std::function<void(ByteSink&)>& write) {
  // Comes before the dry-run exit, so a dry run refuses a bulletin's name too. Without an output
  // name a dry run still writes the page or feed, since standard output changes nothing on the
  // board.
  if (output) RefuseBulletinOutput(names, *output, what);
  if (output && dryRun) {
    Print("would write the " + std::string(what) + " to " + *output + kDryRunEnd + "\n");
    return;
  }
  if (!output) {
    StandardOutputSink sink;
    write(sink);
    return;
  }
  const std::string& name = *output;
  FileStatus status;
  if (const FileFault fault = CurrentFileServices().Status(name, status);
      fault != FileFault::None) {
    StopAdmin(name + ": " + FaultReason(fault));
  }
  // A missing name is fine, as the file is made new; a directory or a device stops the tool before
  // a replacement is begun.
  if (status.kind != EntryKind::Missing && status.kind != EntryKind::File) {
    StopAdmin(name + ": not a file");
  }
  FileReplacement replacement(name);
  ReplacementSink sink(replacement);
  write(sink);
  // Until this call the bytes are in the replacement's own file, so a stop in the middle of
  // `write` leaves the old output in place.
  replacement.Commit();
}

std::string WebPlaces(const WebSetting& setting) {
  return ShownFileName(setting.directory + std::string(kPageFileName)) + " and " +
         ShownFileName(setting.directory + std::string(kFeedFileName));
}

int WebOn(const BoardPlace& names, const CommandWords& words, bool dryRun) {
  // The first operand is the word "on" itself, hence two.
  if (words.operands.size() != 2) UsageError("web on: which directory? (web on WEBDIR)");
  RefuseWildcards(names);
  const std::string& given = words.operands[1];
  if (given.find_first_of("\r\n") != std::string::npos) {
    UsageError("web on: the directory's name holds a line break");
  }
  bool on = false;
  // Starts from the stored setting, so that while web files are on, a title, address or key not
  // given anew survives another web on.
  WebSetting setting = SettingOf(names, on);
  setting.directory = AbsoluteName(given);
  const char last = setting.directory.back();
  // The page and feed names are joined on by plain appending, so the directory must end in a
  // separator: "/srv/web" becomes "/srv/web/".
  if (last != '/' && last != '\\') setting.directory += '/';
  // The board's user writes the files after every post: a directory it
  // cannot write would leave the page behind for good.
  const std::string unwritable = WebDirectoryWriteProblem(CurrentFileServices(), setting.directory);
  if (!unwritable.empty()) StopAdmin(unwritable);
  if (const auto title = OptionOf(words, "--title")) setting.title = CheckedTitle(*title);
  if (!on && !OptionOf(words, "--title")) setting.title = DefaultBoardTitle(names);
  if (const auto url = OptionOf(words, "--base-url")) {
    // An empty --base-url clears the stored address; leaving the option out keeps it.
    const std::string problem = url->empty() ? "" : BaseUrlProblem(*url);
    if (!problem.empty()) UsageError("--base-url: " + problem);
    setting.baseUrl = url->empty() ? "" : DirectoryUrl(*url);  // empty: no address
  }
  // A key already in use is kept when web on is repeated; a new one is made when the files were
  // off or the setting had none.
  if (setting.key.empty() || !on) setting.key = NewBoardKey();
  // The checks on words and directory are behind by now, so a dry run stops on the same mistakes
  // as a real one.
  if (dryRun) {
    Print(Printable("would keep the web files of " + names.Shown(names.stem.bytes()) + " in " +
                    WebPlaces(setting) + kDryRunEnd + "\n"));
    return 0;
  }
  FileReplacement replacement(WebSettingName(names).bytes());
  WriteText(replacement.file(), WebSettingText(setting));
  // Committed ahead of the refresh, which is given the board's names and not this setting. If the
  // refresh then fails, the setting stays on and the status is 1.
  replacement.Commit();
  const std::string done =
      Printable("web files on for " + names.Shown(names.stem.bytes()) + ": " + WebPlaces(setting) +
                " are written after every post and change\n");
  Print(done);
  LogToldLine(done.substr(0, done.size() - 1));
  const std::string problem = RefreshWebFiles(CurrentFileServices(), names, RefreshScope::Whole);
  if (problem.empty()) return 0;
  // Standard output is emptied first, so that the message of success stands ahead of the complaint
  // where both go to one place.
  std::fflush(stdout);
  std::fprintf(stderr, "corvanto-admin: %s\n", Printable(problem).c_str());
  return 1;
}

int WebOff(const BoardPlace& names, bool dryRun) {
  RefuseWildcards(names);
  bool on = false;
  // Read before the setting's file is deleted, because the closing message names the directory it
  // held.
  const WebSetting setting = SettingOf(names, on);
  const Text name = WebSettingName(names);
  if (dryRun) {
    Print(Printable((on ? "would stop keeping the web files of " : "web files are off for ") +
                    names.Shown(names.stem.bytes()) + kDryRunEnd + "\n"));
    return 0;
  }
  // Tested first, so web off on a board without a setting has nothing to delete and still ends
  // with status 0.
  if (StatusOf(name).kind == EntryKind::File) DeleteFile(name);
  std::string done = "web files off for " + names.Shown(names.stem.bytes());
  if (on) done += ": " + WebPlaces(setting) + " stay as they are";
  done = Printable(done + "\n");
  Print(done);
  LogToldLine(done.substr(0, done.size() - 1));
  return 0;
}

}  // namespace

int HtmlCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun) {
  const CommandWords taken = TakeWords("html", words, {"-o", "--output", "--title"}, {"--ascii"});
  if (!taken.operands.empty()) UsageError("html: unexpected " + taken.operands[0]);
  // "--ascii" is the one flag TakeWords accepts here, so having a flag at all means it.
  const bool ascii = !taken.flags.empty();
  const std::string bulletin = BulletinToShow(names, ascii);
  PageOptions options;
  options.title = TitleFor(names, taken);
  WriteOut(names, OptionOf(taken, "-o", "--output"), "page", dryRun,
           [&](ByteSink& sink) { WriteBoardPage(bulletin, options, sink); });
  return 0;
}

int FeedCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun) {
  const CommandWords taken = TakeWords("feed", words, {"-o", "--output", "--title"}, {});
  if (!taken.operands.empty()) UsageError("feed: unexpected " + taken.operands[0]);
  const std::string bulletin = BulletinToShow(names, false);
  bool on = false;
  const WebSetting setting = SettingOf(names, on);
  FeedOptions options;
  options.title = TitleFor(names, taken);
  // With web files off there is no stored address or key to use, so the feed goes without an
  // address and its key is made from the title.
  options.baseUrl = on ? setting.baseUrl : "";
  options.key = on ? setting.key : KeyFromTitle(options.title);
  options.updated = AtomTimeNow();
  if (on) options.articlePage = std::string(kPageFileName);
  WriteOut(names, OptionOf(taken, "-o", "--output"), "feed", dryRun,
           [&](ByteSink& sink) { WriteBoardFeed(bulletin, options, sink); });
  return 0;
}

int WebCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun) {
  const CommandWords taken = TakeWords("web", words, {"--title", "--base-url"}, {});
  const std::string action = taken.operands.empty() ? "" : taken.operands[0];
  // Sent off first because it alone takes options; after it any --title or --base-url is a
  // mistake.
  if (action == "on") return WebOn(names, taken, dryRun);
  if (!taken.options.empty()) UsageError("web: --title and --base-url go with web on WEBDIR");
  if (taken.operands.size() > 1) UsageError("web: unexpected " + taken.operands[1]);
  if (action == "off") return WebOff(names, dryRun);
  bool on = false;
  const WebSetting setting = SettingOf(names, on);
  const std::string board = names.Shown(names.stem.bytes());
  if (action == "refresh") {
    if (!on) StopAdmin("web files are off for " + board + " (web on WEBDIR keeps them)");
    if (dryRun) {
      Print(Printable("would write " + WebPlaces(setting) + kDryRunEnd + "\n"));
      return 0;
    }
    const std::string problem = RefreshWebFiles(CurrentFileServices(), names, RefreshScope::Whole);
    if (!problem.empty()) StopAdmin(problem);
    Print(Printable("wrote " + WebPlaces(setting) + "\n"));
    return 0;
  }
  // No action at all falls through to the report of how things stand.
  if (!action.empty()) UsageError("web: on WEBDIR, off or refresh");
  std::string out = "web files off for " + board + " (web on WEBDIR keeps them)\n";
  if (on) {
    out = "web files on for " + board + ": " + WebPlaces(setting) + ", titled \"" + setting.title +
          "\"" + (setting.baseUrl.empty() ? ", no base URL" : ", at " + setting.baseUrl) + "\n";
  }
  Print(Printable(out));
  return 0;
}

// Runs when the board's change is already made, so a failure is only told on standard error and
// the caller's exit status is left alone. `posts` limits the refresh to RefreshScope::Posts;
// otherwise it is the whole.
void RefreshWebAfterChange(const BoardPlace& names, bool posts) {
  const std::string problem = RefreshWebFiles(CurrentFileServices(), names,
                                              posts ? RefreshScope::Posts : RefreshScope::Whole);
  if (problem.empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr, "corvanto-admin: %s\n", Printable(problem).c_str());
}

}  // namespace corvanto
