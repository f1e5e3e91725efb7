/*
 * Runs one corvanto-admin command line, from its words to an exit status. RunAdmin takes the
 * options before the command, splits the words after it, settles the log, the board's names and
 * the user to work as, and then lets RunCommand choose the command. list, show, check, preview and
 * help are carried out here; the rest are handed the place and their words. What TextfilesValue
 * finds in the settings file travels beside the place to check, and usage errors and failures
 * leave through the stops instead of returning.
 */
#include "admin/AdminCommands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "ProgramVersion.h"
#include "admin/AdminBoard.h"
#include "admin/ArticleListing.h"
#include "admin/BoardChanges.h"
#include "admin/EditCommand.h"
#include "admin/LockCommand.h"
#include "admin/TrailCommand.h"
#include "admin/WaitingCommand.h"
#include "admin/WebCommands.h"
#include "bulletin/BulletinNames.h"
#include "input/BoardSettings.h"
#include "platform/BoardUser.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "screen/CallerScreen.h"
#include "screen/HostDisplay.h"
#include "textio/Cp437.h"
#include "textio/RunLog.h"
#include "textio/StopRun.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

// How long the preview waits at most where the host waits for Enter.
constexpr int kPreviewWaitSeconds = 3600;

// Printed by --help, which TakeOptions answers before any setting is read, and by the command
// help, which runs after the board's names and user are settled.
constexpr std::string_view kUsage =
    "usage: corvanto-admin [--textfiles DIR] [--prefix NAME] [--log FILE] [--dry-run]\n"
    "                      [--one-machine] COMMAND ...\n"
    "\n"
    "  list [--json]             the articles, newest first\n"
    "  show N                    article N as text\n"
    "  edit N [--from FILE]      replaces article N's subject and body in both\n"
    "                            bulletins: from $VISUAL or $EDITOR, or FILE (- for\n"
    "                            standard input); its poster and date stay\n"
    "  remove N...               takes articles out of both bulletins\n"
    "  remove [--by NAME] [--older-than DAYS]\n"
    "                            takes every article by NAME, or posted more\n"
    "                            than DAYS days ago (both: both hold)\n"
    "  backups                   tells whether backups are on, and how many are kept\n"
    "  backups on [--keep N]     keeps the last N replaced pairs (10 unless told)\n"
    "  backups off               keeps none (the kept ones stay)\n"
    "  restore [VERSION]         lists the kept pairs, or puts one back\n"
    "  check                     tells whether both bulletins agree and are whole\n"
    "  clear-markers             deletes the marks of posted articles that check lists\n"
    "  preview [--ascii]         the bulletin as a caller's terminal shows it\n"
    "  html [--ascii] [--title TEXT] [-o FILE]\n"
    "                            the articles as one standalone HTML page\n"
    "  feed [--title TEXT] [-o FILE]\n"
    "                            an Atom feed of the newest articles\n"
    "  web                       tells whether the page and feed are kept current\n"
    "  web on WEBDIR [--title TEXT] [--base-url URL]\n"
    "                            rewrites WEBDIR/index.html and WEBDIR/feed.atom\n"
    "                            after every post and change\n"
    "  web off | web refresh     stops keeping them, or writes them now\n"
    "  waiting                   the articles saved and not yet posted, oldest first\n"
    "  waiting post [ENTRY]      posts them now with the door beside the tool\n"
    "  waiting approve ENTRY     posts one that awaits approval (hold mode)\n"
    "  waiting drop ENTRY        removes one without posting it\n"
    "  lock hold [--seconds N]   holds the bulletins' lock until stopped (Ctrl+C)\n"
    "  lock try                  tells whether another run holds it: with hold on\n"
    "                            one machine, proves the other meets it\n"
    "  trail [--refused] [--last N]\n"
    "                            who posted what, when and from where, and which\n"
    "                            callers the board's rules refused, and why\n"
    "\n"
    "N is an article's number in the list or @ and its id. --dry-run (-n) tells\n"
    "what a command would change and changes nothing; --one-machine says that no\n"
    "other machine posts to the board (as machines = one in the settings file).\n"
    "Options take their value as --name VALUE or --name=VALUE. DIR and NAME are\n"
    "DOS names as the door's /TXTFILES( and /ALTERNATE( take them (defaults:\n"
    "$CORVANTO_TEXTFILES, the textfiles setting of $CORVANTO_CONFIG or\n"
    "/etc/corvanto.conf, else .\\ and NEWS); see corvanto-admin(1). Changes are\n"
    "printed and failures told on standard error, and both appended to FILE (or\n"
    "$CORVANTO_LOG, or the log setting of the settings file).\n"
    "Exit status: 0 done, 1 failed (check: a finding), 2 a command line it does\n"
    "not take.\n";

// Does not return, so the callers need no return or else after it; RunCommand ends on it.
[[noreturn]] void UsageError(const std::string& message) { StopAdminUsage(message); }

// The words of a command line and a cursor on the next one to take. Peek and Take do not check the
// end, so AtEnd has to be asked first.
struct Arguments {
  std::vector<std::string> words;
  std::size_t next = 0;

  bool AtEnd() const { return next == words.size(); }
  const std::string& Peek() const { return words[next]; }
  // Gives a copy, so the word stays usable however the cursor moves on.
  std::string Take() { return words[next++]; }
  // Called when a command has taken what it knows; the first word left over is named in the usage
  // error.
  void ExpectEnd(const char* command) const {
    if (!AtEnd()) UsageError(std::string(command) + ": unexpected " + words[next]);
  }
};

int ListCommand(const BoardPlace& place, Arguments& arguments) {
  bool json = false;
  while (!arguments.AtEnd()) {
    const std::string word = arguments.Take();
    if (word != "--json") UsageError("list: unexpected " + word);
    json = true;
  }
  // Read after the words are checked, so a wrong option ends with a usage error before the
  // bulletins are opened.
  const Board board = ReadBoard(place);
  if (json) {
    PrintArticleJson(board);
  } else {
    PrintArticleTable(board);
  }
  return 0;
}

// An article as `show` writes it: what its box says and its body, or, for
// a block that is not one box, its lines.
void PrintArticle(std::size_t number, const std::string& where, const BulletinArticle& article) {
  std::string out;
  // A block that is not one box has no fields to print, so the reason and its raw lines stand in
  // for them.
  if (!article.recognised) {
    out = "Article " + std::to_string(number) + " is not one box (" + ShownText(article.problem) +
          "); in " + where + ", its lines:\n\n";
    for (const std::string& line : article.lines) out += ShownText(line) + "\n";
  } else {
    const BoxFields& box = article.box;
    out = "Subject: " + ShownText(box.subject) + "\n";
    out += "Id:      @" + ArticleId(article.text) + "\n";
    // Poster and date are left out when empty, so no label stands without a value.
    if (!box.poster.empty()) out += "Poster:  " + ShownText(box.poster) + "\n";
    if (!box.date.empty()) out += "Date:    " + box.date + "\n";
    out += "In:      " + where + "\n\n";
    for (const std::string& line : box.body) out += ShownText(line) + "\n";
  }
  Print(out);
}

int ShowCommand(const BoardPlace& place, Arguments& arguments) {
  if (arguments.AtEnd()) UsageError("show: which article? (show N or show @ID)");
  const std::string word = arguments.Take();
  arguments.ExpectEnd("show");
  // FindArticle checks the form too, but only once the board is mapped; asked here, a mistyped
  // word stops before that reading.
  CheckArticleWord(word);
  // Ids are needed only to find "@" words, as FindArticle then compares the id of each article; a
  // plain number needs just the count.
  const Board board = ReadBoard(
      place, word.starts_with("@") ? ArticleReader::Keep::Ids : ArticleReader::Keep::Marks);
  const std::size_t number = FindArticle(board, word, "");
  // FindArticle returns a number from 1 to the size of the index, so number - 1 is a position in
  // it. The ANSI copy is the one shown when both hold the article.
  const std::string where = board.index[number - 1].ansi && board.index[number - 1].ascii
                                ? "both bulletins"
                            : board.index[number - 1].ansi ? "the ANSI bulletin only"
                                                           : "the ASCII bulletin only";
  // The map holds no text, so the article is read again. One number matches, so PrintArticle runs
  // once.
  ReadIndexed(
      board, ArticleReader::Keep::Text,
      [&](std::size_t other, const IndexEntry&) { return other == number; },
      [&](std::size_t, const IndexEntry&, const BulletinArticle& article) {
        PrintArticle(number, where, article);
      });
  return 0;
}

// Two articles of one id are one article posted twice; `board` is mapped
// with Ids.
std::vector<std::string> DuplicateFindings(const Board& board) {
  // Works in two passes: the marks group the article numbers by id, then the first copy of each
  // repeated id is read for its subject, which the marks do not give.
  std::map<std::string, std::vector<std::size_t>> numbersOf;
  std::vector<std::string> ids;  // in the order the articles stand
  for (std::size_t number = 1; number <= board.index.size(); ++number) {
    const ArticleMark& mark = board.MarkOf(board.index[number - 1]);
    // A block that is not one box is left out, so two such blocks alike are not reported as
    // copies.
    if (!mark.recognised) continue;
    const std::string id = ArticleId(mark.text);
    std::vector<std::size_t>& numbers = numbersOf[id];
    // An empty list means the id is new, so each id enters `ids` once, at its first copy.
    if (numbers.empty()) ids.push_back(id);
    numbers.push_back(number);
  }
  std::map<std::size_t, std::string> told;  // by the first copy's number: the finding's start
  for (const std::string& id : ids) {
    const std::vector<std::size_t>& numbers = numbersOf[id];
    // An id with one number is the usual case and no finding.
    if (numbers.size() < 2) continue;
    std::string text = "articles " + std::to_string(numbers[0]);
    for (std::size_t copy = 1; copy < numbers.size(); ++copy) {
      text += " and " + std::to_string(numbers[copy]);
    }
    // The bracket stays open for the subject, which is added below. Articles 3, 7 and 9 with the
    // id 0a1b2c3d give told[3] = "articles 3 and 7 and 9 (@0a1b2c3d".
    told[numbers[0]] = text + " (@" + id;
  }
  std::vector<std::string> findings;
  // Visits come in the order of the index, so the findings stand in the order of their first
  // copies.
  ReadIndexed(
      board, ArticleReader::Keep::Fields,
      [&](std::size_t number, const IndexEntry&) { return told.count(number) != 0; },
      [&](std::size_t number, const IndexEntry&, const BulletinArticle& article) {
        findings.push_back(told[number] + ", \"" + ShownText(article.box.subject) +
                           "\") are one article posted more than once; remove N takes a copy out");
      });
  return findings;
}

int CheckCommand(const BoardPlace& place, Arguments& arguments,
                 const std::vector<std::string>& settingsFindings) {
  arguments.ExpectEnd("check");
  // Ids are kept because DuplicateFindings compares them further down.
  const Board board = ReadBoard(place, ArticleReader::Keep::Ids);
  // Begins with the settings file's overridden lines. Each finding becomes one printed line, and a
  // single one is enough for status 1.
  std::vector<std::string> findings = settingsFindings;
  for (const BulletinFile* file : {&board.ansi, &board.ascii}) {
    if (!file->present) findings.push_back(place.Shown(file->name) + " is missing");
  }
  ReportLayoutProblems(board, [&](const std::string& problem) { findings.push_back(problem); });
  // With one bulletin missing each article would count as held by one only, and that would bury
  // the finding that the file is missing.
  if (board.ansi.present && board.ascii.present) {
    ReadIndexed(
        board, ArticleReader::Keep::Fields,
        [](std::size_t, const IndexEntry& entry) { return !entry.ansi || !entry.ascii; },
        [&](std::size_t number, const IndexEntry& entry, const BulletinArticle& article) {
          // The subject is given just for a recognised article; otherwise the number alone names
          // it.
          findings.push_back(
              "article " + std::to_string(number) +
              (article.recognised ? " (" + ShownText(article.box.subject) + ")" : std::string()) +
              " is only in " + place.Shown(entry.ansi ? board.ansi.name : board.ascii.name));
        });
  }
  for (const std::string& problem : DuplicateFindings(board)) findings.push_back(problem);
  // From here on the findings concern the files and settings around the bulletins, and are asked
  // for even when the articles themselves agree.
  for (const std::string& name : LeftoversOf(place)) {
    findings.push_back(name + " is left from a run that was killed");
  }
  for (const std::string& marker : MarkerFindings(place)) findings.push_back(marker);
  for (const std::string& blocker : PostBlockersOf(place)) findings.push_back(blocker);
  for (const std::string& foreign : ForeignOwnedOf(place)) findings.push_back(foreign);
  for (const std::string& lock : LockFindings(place)) findings.push_back(lock);
  for (const std::string& finding : WaitingFindings(place)) findings.push_back(finding);
  for (const std::string& finding : RulesFindings(place)) findings.push_back(finding);
  for (const std::string& finding : WebFindings(CurrentFileServices(), place)) {
    findings.push_back(finding);
  }
  std::string out;
  for (const std::string& finding : findings) out += Printable(finding) + "\n";
  // Without findings both files are present and no article is in one alone, so the size of the
  // index is the count for both.
  if (findings.empty()) {
    out = "ok: " + std::to_string(board.index.size()) +
          (board.index.size() == 1 ? " article" : " articles") + " in both bulletins\n";
  }
  Print(out);
  return findings.empty() ? 0 : 1;
}

// The bulletin that preview shows: the ANSI one unless --ascii.
std::string ShownBulletin(const BoardPlace& place, bool ascii) {
  return ReadBulletinBytes(place, ascii ? place.ascii.bytes() : place.ansi.bytes());
}

int PreviewCommand(const BoardPlace& place, Arguments& arguments) {
  bool ascii = false;
  while (!arguments.AtEnd()) {
    const std::string word = arguments.Take();
    if (word != "--ascii") UsageError("preview: unexpected " + word);
    ascii = true;
  }
  // A missing bulletin stops the tool here, before anything is drawn.
  const std::string bytes = ShownBulletin(place, ascii);
  CallerScreen screen;
  // Without a terminal at the standard streams nobody can press a key, so the whole bulletin is
  // drawn at once and its waits are passed over.
  if (!StandardStreamsAreTerminals()) {
    screen.Show(bytes);
    Print(TerminalText(screen));
    return 0;
  }
  // On the sysop's terminal the preview waits where the host waits for the
  // caller's Enter (01h): the rows so far are shown, a key goes on, and the
  // row of the wait is drawn again with what follows it.
  int printed = 0;  // rows shown whole
  // NextDisplayStep needs somewhere to put its output. The preview draws the bytes of the step
  // itself, so this is emptied each turn and not read.
  std::string unused;
  // The loop has no step of its own: NextDisplayStep moves `at` past what it took, and `from` to
  // `at` is the piece given to the screen.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t from = at;
    unused.clear();
    const DisplayAction action = NextDisplayStep(bytes, at, unused);
    screen.Show(std::string_view(bytes).substr(from, at - from));
    if (action == DisplayAction::End) break;
    // Other steps only change the screen in memory; rows are written at a wait or at the end.
    if (action != DisplayAction::WaitForKey) continue;
    printed = std::min(printed, screen.CursorRow());  // a clear starts the rows again
    std::string out;
    // Rows above the cursor are finished and end with a line feed; the cursor's row does not. With
    // 2 rows printed and the cursor on row 5, rows 2 to 4 are finished, row 5 is drawn, and
    // `printed` stays 5 so that row 5 is drawn again later.
    for (; printed < screen.CursorRow(); ++printed)
      out += TerminalRow(screen, printed) + "\x1B[K\n";
    // ESC [ K clears the rest of the line, so nothing of an earlier, longer drawing of this row
    // stays behind.
    out += TerminalRow(screen, printed) + "\x1B[K";
    Print(out);
    // The last row has no line feed, so without the flush it could stay in the buffer while the
    // sysop is expected to press a key.
    std::fflush(stdout);
    const KeyWaitEnd waited = WaitForKey(kPreviewWaitSeconds);
    // Back to the start of the unfinished row, where the next drawing begins.
    Print("\r");
    // With the input closed no key can come any more, so the rest is drawn without stopping. Any
    // other result goes on with the loop.
    if (waited == KeyWaitEnd::InputClosed) {
      screen.Show(std::string_view(bytes).substr(at));  // no more waits
      break;
    }
  }
  std::string out;
  // The bulletin may have cleared the screen since the last wait, leaving fewer rows than were
  // printed, hence the smaller of the two. With 12 printed and 20 shown, rows 12 to 19 follow.
  for (printed = std::min(printed, ShownRows(screen)); printed < ShownRows(screen); ++printed) {
    out += TerminalRow(screen, printed) + "\x1B[K\n";
  }
  Print(out);
  return 0;
}

// The board that the options name; nothing after --help or --version,
// which are answered here.
struct BoardOptions {
  // Without a value TextfilesValue looks further; an empty value from "--textfiles=" counts as
  // given.
  std::optional<std::string> textfilesDir;  // the command line's
  std::string filePrefix = kDefaultFilePrefix;
  // Empty means not given: RunAdmin then takes the configured log.
  std::string logFile;
  bool dryRun = false;
};

// "--name=value" as the option and its value; a word without "=" alone.
std::pair<std::string, std::optional<std::string>> SplitOption(const std::string& word) {
  // Splits at the first "=", so "--title=a=b" gives "--title" and "a=b", and "--log=" gives an
  // empty value, which is not the same as none. A short option such as "-n=1" stays one word.
  const std::size_t equals = word.find('=');
  if (!word.starts_with("--") || equals == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, equals), word.substr(equals + 1)};
}

// Stops at the first word that does not begin with "-", which is the command, and leaves the
// cursor on it. An option given twice keeps its last value. An empty result means that the run is
// already answered and ends with status 0.
std::optional<BoardOptions> TakeOptions(Arguments& arguments) {
  BoardOptions options;
  while (!arguments.AtEnd() && arguments.Peek().starts_with("-")) {
    const auto [option, attached] = SplitOption(arguments.Take());
    const bool flag = option == "--help" || option == "-h" || option == "--version" ||
                      option == "--dry-run" || option == "-n" || option == "--one-machine";
    // Refused before the flags are acted on, so "--dry-run=no" is an error and does not turn the
    // dry run on.
    if (flag && attached) UsageError(option + " takes no value");
    if (option == "--help" || option == "-h") {
      Print(kUsage);
      return std::nullopt;
    }
    if (option == "--version") {
      Print(std::string("corvanto-admin ") + kProgramVersion + "\n");
      return std::nullopt;
    }
    if (option == "--dry-run" || option == "-n") {
      options.dryRun = true;
      continue;
    }
    if (option == "--one-machine") {
      // For the door that the tool runs, too.
      SetEnvironmentValue(kMachinesVariable, "one");
      continue;
    }
    std::string value;
    // Asked before a value is looked for, so an unknown option at the end of the line is named as
    // unknown, not as lacking a value.
    if (option != "--textfiles" && option != "--prefix" && option != "--log") {
      UsageError("unknown option " + option);
    }
    if (attached) {
      value = *attached;
    } else if (arguments.AtEnd()) {
      UsageError(option + " needs a value");
    } else {
      // The next word is the value whatever it looks like, even when it begins with "-".
      value = arguments.Take();
    }
    if (option == "--textfiles") options.textfilesDir = value;
    if (option == "--prefix") options.filePrefix = value;
    if (option == "--log") options.logFile = value;
  }
  return options;
}

// The words after the command, with each "--name=value" as two words and
// --dry-run (which may follow the command too) taken out into `dryRun`.
std::vector<std::string> CommandWords(const Arguments& arguments, bool& dryRun) {
  // After "edit", the words "3 --from=a.txt -n" become "3", "--from", "a.txt", with `dryRun` set.
  // The flag is set here and not cleared, so one given before the command still holds.
  std::vector<std::string> words;
  for (std::size_t at = arguments.next; at < arguments.words.size(); ++at) {
    const auto [word, attached] = SplitOption(arguments.words[at]);
    if (word == "--dry-run" || word == "-n") {
      if (attached) UsageError(word + " takes no value");
      dryRun = true;
      continue;
    }
    words.push_back(word);
    // The attached value goes in without being looked at, so "--title=-n" keeps "-n" as its title.
    if (attached) words.push_back(*attached);
  }
  return words;
}

// The textfiles directory as the sysop gave it: on the command line, else
// in the environment or the settings file, else the current directory. The
// settings file's lines that a later one overrides go to the log and to
// `overridden`, for check.
std::string TextfilesValue(const BoardOptions& options, std::vector<std::string>& overridden) {
  // A directory on the command line ends the search, so the settings are not consulted for it and
  // check gets no findings about overridden lines.
  if (options.textfilesDir) return *options.textfilesDir;
  const ConfiguredReading configured = ConfiguredTextfiles();
  // A problem with the settings stops the tool; falling back on the current directory could lead a
  // command to another board.
  if (!configured.problem.empty()) StopAdmin(configured.problem);
  if (!configured.value) return ".\\";
  overridden = configured.value->overridden;
  // Goes to the log, which is why RunAdmin starts the log file before it calls this.
  for (const std::string& line : overridden) LogLine(line);
  return configured.value->value;
}

// True for a command that changes the board's files: the bare forms of
// backups, waiting and web only tell, and html and feed write elsewhere.
bool ChangesTheBoard(const std::string& command, const std::vector<std::string>& words,
                     bool dryRun) {
  // A dry run counts as no change for any command, so RunCommand does not ask about the locks for
  // it.
  if (dryRun) return false;
  if (command == "remove" || command == "restore" || command == "clear-markers" ||
      command == "edit") {
    // Of these commands restore alone has a form that only tells: without words it lists the kept
    // pairs.
    return command != "restore" || !words.empty();
  }
  return (command == "backups" || command == "waiting" || command == "web") && !words.empty();
}

// Chooses the command by name and returns its exit status. The place, the user and the log must be
// settled before, since commands start on the files at once.
int RunCommand(const BoardPlace& place, const std::string& command,
               const std::vector<std::string>& words, bool dryRun,
               const std::vector<std::string>& settingsFindings) {
  using Reader = int (*)(const BoardPlace&, Arguments&);
  // The table holds the commands that share one signature and take their words through Arguments.
  struct Entry {
    const char* name;
    Reader run;
  };
  static constexpr Entry kReaders[] = {
      {"list", &ListCommand},
      {"show", &ShowCommand},
      {"preview", &PreviewCommand},
  };
  Arguments arguments{words};
  // Kept out of the table because it takes the settings findings as well.
  if (command == "check") return CheckCommand(place, arguments, settingsFindings);
  for (const Entry& entry : kReaders) {
    if (command == entry.name) return entry.run(place, arguments);
  }
  if (command == "lock") return RunLockCommand(place, words);
  if (command == "trail") return RunTrailCommand(place, words);
  // Stands before the changing commands are called, so a refusal comes before any of them has
  // begun.
  if (ChangesTheBoard(command, words, dryRun)) RefuseUnsharedLocks(place);
  if (command == "remove" || command == "restore" || command == "backups" ||
      command == "clear-markers") {
    return RunChangeCommand(place, command, words, dryRun);
  }
  if (command == "edit") return RunEditCommand(place, words, dryRun);
  if (command == "waiting") return RunWaitingCommand(place, words, dryRun);
  if (command == "html") return HtmlCommand(place, words, dryRun);
  if (command == "feed") return FeedCommand(place, words, dryRun);
  if (command == "web") return WebCommand(place, words, dryRun);
  if (command == "help") {
    Print(kUsage);
    return 0;
  }
  // A mistyped command is found here, once no name has matched.
  UsageError("unknown command " + command);
}

}  // namespace

int RunAdmin(const std::vector<std::string>& words) {
  Arguments arguments{words};
  // Named before the options are taken, since even a usage error there is a stop that may be
  // reported and logged.
  SetLogProgram("corvanto-admin");
  KeepLogBesideOwnMessages();
  // Every change is made whole or not at all (the commits), so a stop
  // leaves the board as it stood.
  SetStopOutcome("nothing was changed");
  std::optional<BoardOptions> options = TakeOptions(arguments);
  if (!options) return 0;
  if (arguments.AtEnd()) UsageError("no command given");
  const std::string command = arguments.Take();
  // This can also turn the dry run on, so it has to come before the log file is started: "remove 3
  // -n" must not write to it.
  const std::vector<std::string> commandWords = CommandWords(arguments, options->dryRun);
  // A dry run writes nothing, the log file included. Root's lines wait
  // until the tool works as the board's user, who alone opens the file.
  if (RunsAsRoot()) HoldLogFile();
  // The board's log: --log, else CORVANTO_LOG, else the settings file's.
  if (!options->dryRun) {
    // The command line wins over the configured log.
    StartLogFile(options->logFile.empty() ? ConfiguredLogFile() : options->logFile);
  }
  std::vector<std::string> settingsFindings;
  const std::string textfiles = TextfilesValue(*options, settingsFindings);
  // The names are built from the directory as given, the held form from its upper-case spelling;
  // BoardPlace::Shown later exchanges the second for the first in messages.
  const BoardPlace place =
      PlaceOf(BoardNames(Text(textfiles), Text(options->filePrefix)),
              TextfilesDirectory(UpperCase(Text(textfiles))).bytes(), textfiles);
  // The user is settled before RunCommand, so the command's work on the board is done as that
  // user. The directory comes from the stem, where the board's files stand.
  const BoardUser user = WorkAsBoardUser(WhereOf(DirectoryPart(place.stem.view())));
  if (user.step == BoardUserStep::Refused) StopAdmin(user.problem + "; nothing was done");
  // Comes after the change of user, because the lines held back for root may be written from here
  // on.
  ReleaseLogFile(true);
  const int status = RunCommand(place, command, commandWords, options->dryRun, settingsFindings);
  // Buffered output can fail as late as this flush, on a full disk for example, so ferror is asked
  // after it. Print ignores its own results and relies on this check.
  std::fflush(stdout);
  if (std::ferror(stdout)) StopAdmin("cannot write to standard output");
  return status;
}

}  // namespace corvanto
