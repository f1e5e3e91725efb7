#include "admin/AdminCommands.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "ProgramVersion.h"
#include "admin/AdminBoard.h"
#include "admin/BoardChanges.h"
#include "admin/CallerScreen.h"
#include "admin/HtmlPage.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

// How long the preview waits at most where the host waits for Enter.
constexpr int kPreviewWaitSeconds = 3600;

constexpr std::string_view kUsage =
    "usage: corvanto-admin [--textfiles DIR] [--prefix NAME] COMMAND ...\n"
    "\n"
    "  list [--json]             the articles, newest first\n"
    "  show N                    article N as text\n"
    "  remove N...               takes articles out of both bulletins\n"
    "  backups on [--keep N]     keeps the last N replaced pairs (10 unless told)\n"
    "  backups off               keeps none (the kept ones stay)\n"
    "  restore [VERSION]         lists the kept pairs, or puts one back\n"
    "  check                     tells whether both bulletins agree and are whole\n"
    "  preview [--ascii]         the bulletin as a caller's terminal shows it\n"
    "  html [--ascii] [-o FILE]  the same as one standalone HTML page\n"
    "\n"
    "DIR and NAME are DOS names as the door's /TXTFILES( and /ALTERNATE( take\n"
    "them (defaults .\\ and NEWS); see corvanto-admin(1).\n";

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

[[noreturn]] void UsageError(const std::string& message) {
  StopAdmin(message + " (corvanto-admin --help shows the commands)");
}

struct Arguments {
  std::vector<std::string> words;
  std::size_t next = 0;

  bool AtEnd() const { return next == words.size(); }
  const std::string& Peek() const { return words[next]; }
  std::string Take() { return words[next++]; }
  void ExpectEnd(const char* command) const {
    if (!AtEnd()) UsageError(std::string(command) + ": unexpected " + words[next]);
  }
};

const char* WhereHeld(const IndexEntry& entry) {
  return entry.ansi && entry.ascii ? "both" : entry.ansi ? "ANSI" : "ASCII";
}

std::string Padded(const std::string& utf8, std::size_t characters) {
  std::size_t count = 0;
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count >= characters ? utf8 : utf8 + std::string(characters - count, ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string JsonString(const std::string& cp437) {
  std::string out = "\"";
  for (const char byte : cp437) {
    const char32_t code = Cp437Glyph(static_cast<unsigned char>(byte));
    if (code == U'"' || code == U'\\') out += '\\';
    AppendUtf8(out, code);
  }
  return out + "\"";
}

// Every problem of the board's layout, as sentences naming the bulletin.
std::vector<std::string> LayoutProblems(const Board& board) {
  std::vector<std::string> problems;
  for (const BulletinFile* file : {&board.ansi, &board.ascii}) {
    if (!file->present) continue;
    for (const std::string& problem : file->articles.problems) {
      problems.push_back(file->name + ": " + problem);
    }
    for (const BulletinArticle& article : file->articles.articles) {
      if (!article.recognised) problems.push_back(file->name + ": " + article.problem);
    }
  }
  return problems;
}

void WarnAbout(const std::vector<std::string>& problems) {
  std::fflush(stdout);
  for (const std::string& problem : problems) {
    const std::string line = "corvanto-admin: warning: " + Printable(problem) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

int ListCommand(const BulletinNames& place, Arguments& arguments) {
  bool json = false;
  while (!arguments.AtEnd()) {
    const std::string word = arguments.Take();
    if (word != "--json") UsageError("list: unexpected " + word);
    json = true;
  }
  const Board board = ReadBoard(place);
  const std::vector<std::string> problems = LayoutProblems(board);
  std::string out;
  if (json) {
    out = "{\"ansi\": " + std::string(board.ansi.present ? "true" : "false") +
          ", \"ascii\": " + (board.ascii.present ? "true" : "false") + ",\n \"articles\": [";
    for (std::size_t number = 1; number <= board.index.size(); ++number) {
      const IndexEntry& entry = board.index[number - 1];
      const BulletinArticle& article = board.ArticleOf(entry);
      out += number == 1 ? "\n  " : ",\n  ";
      out += "{\"number\": " + std::to_string(number);
      out += ", \"id\": \"" + ArticleId(article) + "\"";
      out += ", \"recognised\": " + std::string(article.recognised ? "true" : "false");
      out += ", \"date\": " + JsonString(article.date);
      out += ", \"poster\": " + JsonString(article.poster);
      out += ", \"subject\": " + JsonString(article.subject);
      out += ", \"bodyLines\": " + std::to_string(article.body.size());
      out += ", \"inAnsi\": " + std::string(entry.ansi ? "true" : "false");
      out += ", \"inAscii\": " + std::string(entry.ascii ? "true" : "false");
      out += "}";
    }
    out += board.index.empty() ? "],\n \"problems\": [" : "\n ],\n \"problems\": [";
    for (std::size_t index = 0; index < problems.size(); ++index) {
      out += (index == 0 ? "\n  " : ",\n  ") + JsonString(problems[index]);
    }
    out += problems.empty() ? "]}\n" : "\n ]}\n";
    Print(out);
    return 0;
  }
  if (board.index.empty()) {
    out = "no articles\n";
  } else {
    const std::size_t width = std::to_string(board.index.size()).size();
    out = RightAligned("#", width) + "  Id        Date        Body  In     " +
          Padded("Poster", 20) + "  Subject\n";
    for (std::size_t number = 1; number <= board.index.size(); ++number) {
      const IndexEntry& entry = board.index[number - 1];
      const BulletinArticle& article = board.ArticleOf(entry);
      out += RightAligned(std::to_string(number), width) + "  " + ArticleId(article) + "  ";
      if (!article.recognised) {
        out += Padded("?", 10) + "  " + RightAligned("?", 4) + "  " + Padded(WhereHeld(entry), 5) +
               "  " + Padded("?", 20) + "  (not one box: " + ShownText(article.problem) + ")\n";
        continue;
      }
      out += Padded(article.date.empty() ? "-" : article.date, 10) + "  " +
             RightAligned(std::to_string(article.body.size()), 4) + "  " +
             Padded(WhereHeld(entry), 5) + "  " +
             Padded(article.poster.empty() ? "-" : ShownText(article.poster), 20) + "  " +
             ShownText(article.subject) + "\n";
    }
  }
  Print(out);
  WarnAbout(problems);
  return 0;
}

int ShowCommand(const BulletinNames& place, Arguments& arguments) {
  if (arguments.AtEnd()) UsageError("show: which article? (show N or show @ID)");
  const std::string word = arguments.Take();
  arguments.ExpectEnd("show");
  const Board board = ReadBoard(place);
  const std::size_t number = FindArticle(board, word, "");
  const IndexEntry& entry = board.index[number - 1];
  const BulletinArticle& article = board.ArticleOf(entry);
  std::string out;
  const std::string where = entry.ansi && entry.ascii ? "both bulletins"
                            : entry.ansi              ? "the ANSI bulletin only"
                                                      : "the ASCII bulletin only";
  if (!article.recognised) {
    out = "Article " + std::to_string(number) + " is not one box (" + ShownText(article.problem) +
          "); in " + where + ", its lines:\n\n";
    // Its lines, each ended by an LF in the key.
    for (std::size_t at = 0, end; at < article.key.size(); at = end + 1) {
      end = article.key.find('\n', at);
      out += ShownText(article.key.substr(at, end - at)) + "\n";
    }
  } else {
    out = "Subject: " + ShownText(article.subject) + "\n";
    out += "Id:      @" + ArticleId(article) + "\n";
    if (!article.poster.empty()) out += "Poster:  " + ShownText(article.poster) + "\n";
    if (!article.date.empty()) out += "Date:    " + article.date + "\n";
    out += "In:      " + where + "\n\n";
    for (const std::string& line : article.body) out += ShownText(line) + "\n";
  }
  Print(out);
  return 0;
}

int CheckCommand(const BulletinNames& place, Arguments& arguments) {
  arguments.ExpectEnd("check");
  const Board board = ReadBoard(place);
  std::vector<std::string> findings;
  for (const BulletinFile* file : {&board.ansi, &board.ascii}) {
    if (!file->present) findings.push_back(file->name + " is missing");
  }
  for (const std::string& problem : LayoutProblems(board)) findings.push_back(problem);
  if (board.ansi.present && board.ascii.present) {
    for (std::size_t number = 1; number <= board.index.size(); ++number) {
      const IndexEntry& entry = board.index[number - 1];
      if (entry.ansi && entry.ascii) continue;
      const BulletinArticle& article = board.ArticleOf(entry);
      findings.push_back(
          "article " + std::to_string(number) +
          (article.recognised ? " (" + ShownText(article.subject) + ")" : std::string()) +
          " is only in " + (entry.ansi ? board.ansi.name : board.ascii.name));
    }
  }
  for (const std::string& name : LeftoversOf(place)) {
    findings.push_back(name + " is left from a run that was killed");
  }
  std::string out;
  for (const std::string& finding : findings) out += Printable(finding) + "\n";
  if (findings.empty()) {
    out = "ok: " + std::to_string(board.index.size()) +
          (board.index.size() == 1 ? " article" : " articles") + " in both bulletins\n";
  }
  Print(out);
  return findings.empty() ? 0 : 1;
}

// The bulletin that preview and html show: the ANSI one unless --ascii.
std::string ShownBulletin(const BulletinNames& place, bool ascii) {
  return ReadBulletinBytes(ascii ? place.ascii.bytes() : place.ansi.bytes());
}

int PreviewCommand(const BulletinNames& place, Arguments& arguments) {
  bool ascii = false;
  while (!arguments.AtEnd()) {
    const std::string word = arguments.Take();
    if (word != "--ascii") UsageError("preview: unexpected " + word);
    ascii = true;
  }
  const std::string bytes = ShownBulletin(place, ascii);
  CallerScreen screen;
  if (!StandardStreamsAreTerminals()) {
    screen.Show(bytes);
    Print(TerminalText(screen));
    return 0;
  }
  // On the sysop's terminal the preview waits where the host waits for the
  // caller's Enter (01h): the rows so far are shown, a key goes on, and the
  // row of the wait is drawn again with what follows it.
  int printed = 0;  // rows shown whole
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t wait = bytes.find('\x01', at);
    const std::size_t end = wait == std::string::npos ? bytes.size() : wait + 1;
    screen.Show(std::string_view(bytes).substr(at, end - at));
    at = end;
    if (wait == std::string::npos) break;
    printed = std::min(printed, screen.CursorRow());  // a clear starts the rows again
    std::string out;
    for (; printed < screen.CursorRow(); ++printed)
      out += TerminalRow(screen, printed) + "\x1B[K\n";
    out += TerminalRow(screen, printed) + "\x1B[K";
    Print(out);
    std::fflush(stdout);
    const KeyWaitEnd waited = WaitForKey(kPreviewWaitSeconds);
    Print("\r");
    if (waited == KeyWaitEnd::InputClosed) {
      screen.Show(std::string_view(bytes).substr(at));  // no more waits
      break;
    }
  }
  std::string out;
  for (printed = std::min(printed, ShownRows(screen)); printed < ShownRows(screen); ++printed) {
    out += TerminalRow(screen, printed) + "\x1B[K\n";
  }
  Print(out);
  return 0;
}

int HtmlCommand(const BulletinNames& place, Arguments& arguments) {
  bool ascii = false;
  std::string output;
  while (!arguments.AtEnd()) {
    const std::string word = arguments.Take();
    if (word == "--ascii") {
      ascii = true;
    } else if (word == "-o" && !arguments.AtEnd()) {
      output = arguments.Take();
    } else {
      UsageError("html: unexpected " + word);
    }
  }
  CallerScreen screen;
  const std::string name = ascii ? place.ascii.bytes() : place.ansi.bytes();
  screen.Show(ShownBulletin(place, ascii));
  const std::string page = HtmlPage(screen, name);
  if (output.empty()) {
    Print(page);
    return 0;
  }
  WriteHtmlPage(output, page);
  return 0;
}

}  // namespace

int RunAdmin(const std::vector<std::string>& words) {
  Arguments arguments{words};
  std::string textfilesDir = ".\\";
  std::string filePrefix = "NEWS";
  while (!arguments.AtEnd() && arguments.Peek().starts_with("-")) {
    const std::string option = arguments.Take();
    if (option == "--help" || option == "-h") {
      Print(kUsage);
      return 0;
    }
    if (option == "--version") {
      Print(std::string("corvanto-admin ") + kProgramVersion + "\n");
      return 0;
    }
    std::string* value = option == "--textfiles" ? &textfilesDir
                         : option == "--prefix"  ? &filePrefix
                                                 : nullptr;
    if (value == nullptr) UsageError("unknown option " + option);
    if (arguments.AtEnd()) UsageError(option + " needs a value");
    *value = arguments.Take();
  }
  if (arguments.AtEnd()) UsageError("no command given");
  const BulletinNames place = BoardNames(Text(textfilesDir), Text(filePrefix));
  const std::string command = arguments.Take();
  int status = 0;
  if (command == "list") {
    status = ListCommand(place, arguments);
  } else if (command == "show") {
    status = ShowCommand(place, arguments);
  } else if (command == "check") {
    status = CheckCommand(place, arguments);
  } else if (command == "preview") {
    status = PreviewCommand(place, arguments);
  } else if (command == "html") {
    status = HtmlCommand(place, arguments);
  } else if (command == "remove" || command == "restore" || command == "backups") {
    status = RunChangeCommand(
        place, command,
        std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(arguments.next),
                                 words.end()));
  } else if (command == "help") {
    Print(kUsage);
  } else {
    UsageError("unknown command " + command);
  }
  std::fflush(stdout);
  if (std::ferror(stdout)) StopAdmin("cannot write to standard output");
  return status;
}

}  // namespace corvanto
