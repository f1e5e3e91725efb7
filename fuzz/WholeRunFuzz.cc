// A whole run of the door on an in-memory node, driven through RunDoor and
// the file services alone: any answer file, door drop file, previous
// bulletins and command tail. A run that stops leaves every file as it was,
// and stops only for a cause that its inputs hold. A run that ends leaves
// bulletins whose properties hold: every line ends in CR LF; the new
// article's box closes in its columns and shows every visible byte of the
// caller's text, in order, and no control byte; both bulletins show the same
// article; the carried lines are the old ones byte for byte, as many as the
// retain count leaves room for; the answer file is gone only once both
// bulletins hold the article; and the next run carries the article whole.
// The exact bytes of each layout are the writers' golden tests' business.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "door/DoorRun.h"
#include "doorline/RunSettings.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "screen/TextScreen.h"
#include "support/MemoryFileServices.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

// The input: a byte of choices, then the command tail, the answer file, the
// door drop file and the previous ANSI and ASCII bulletins, with the
// separator between them; a part that is not there is a file that is not.
constexpr std::string_view kSeparator = "~~~";
constexpr unsigned char kLeaveDirectoryOut = 0x01;   // the textfiles directory is not made
constexpr unsigned char kPlantLeftover = 0x10;       // a killed run's temporary file waits
constexpr unsigned char kLowerCaseBulletins = 0x20;  // the old bulletins are spelt in lower case
constexpr unsigned char kPlantBystanders = 0x40;     // another board's bulletins stand beside them
constexpr std::size_t kReadLimits[] = {0, 1, 5, 512, 0, 0, 0, 0};

const std::string kNode = "/NODE";
const std::string kAnswerName = "CORVANTO.ASW";
const std::string kDropName = "DORINFO1.DEF";
const CalendarDate kDate{1993, 1, 2};
const std::string kDateText = "01-02-1993";
const std::string kLeftoverTail = ".ASC.0123456789ABCDEF.TMP";
const std::string kNextAnswer = "NEXT\r\nBODY\r\n";
constexpr std::size_t kLongest = 32767;
constexpr std::size_t kArticleLines = 100;  // of the answer file, the rest is ignored
constexpr std::size_t kDropLines = 12;

// The box-drawing bytes of CP437 and the columns of the box.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kSide = '\xB3', kDash = '\xC4', kTabLeft = '\xB4', kTabRight = '\xC3';
constexpr std::size_t kBoxIndent = 5;     // blanks before the left border
constexpr std::size_t kTabIndent = 15;    // blanks before the tab's top
constexpr std::size_t kRightColumn = 74;  // where the right border stands when all fits

struct Input {
  unsigned char choices = 0;
  std::string tail;
  std::optional<std::string> answer, drop, ansi, ascii;
};

Input Split(std::string_view bytes) {
  Input input;
  if (bytes.empty()) return input;
  input.choices = static_cast<unsigned char>(bytes[0]);
  bytes.remove_prefix(1);
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t at = bytes.find(kSeparator);
    parts.emplace_back(bytes.substr(0, at));
    if (at == std::string_view::npos) break;
    bytes.remove_prefix(at + kSeparator.size());
  }
  input.tail = TailOfOneArgument(parts[0]);
  std::optional<std::string>* files[] = {&input.answer, &input.drop, &input.ansi, &input.ascii};
  for (std::size_t index = 1; index < parts.size() && index <= 4; ++index) {
    *files[index - 1] = parts[index];
  }
  return input;
}

bool Present(const std::optional<std::string>& file) { return file && file->size() > 1; }

// What a caller reads of a text: its bytes that are neither blanks nor
// control bytes, in order.
std::string Visible(std::string_view text) {
  std::string visible;
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) > 0x20) visible += byte;
  }
  return visible;
}

// `text` with its ASCII letters in one case.
std::string InCase(std::string text, bool upper) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z' && upper) byte = static_cast<char>(byte - 'a' + 'A');
    if (byte >= 'A' && byte <= 'Z' && !upper) byte = static_cast<char>(byte - 'A' + 'a');
  }
  return text;
}

bool HoldsControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x20; });
}

bool AllOf(std::string_view text, char byte) {
  return text.find_first_not_of(byte) == std::string_view::npos;
}

// An article end: a line of blanks alone, or an empty one.
bool IsArticleEnd(std::string_view line) { return AllOf(line, ' '); }

// Which of the run's names lead to a directory, which cannot be read or
// written as a file: the presence test (or the lock) stops the run there.
struct DirectoryNames {
  bool answer = false, drop = false, lock = false, ansi = false, ascii = false;
};

const std::string kNotAFile = "Path/File access error";
const std::string kTooLong = "Illegal function call";

// A stop that the inputs call for; an uncertain one may come or not (a
// name that may be too long once its blanks are trimmed).
struct Cause {
  std::string message;
  bool certain;
};

// What the inputs say of a run, in the order in which the run meets them.
struct Expectation {
  std::vector<Cause> causes;         // ends at the first certain one, if there is one
  bool usesAnswer = false;           // the answer file is read and used up
  bool rebuilds = false;             // the run reaches the bulletins
  std::vector<std::string> article;  // the answer's lines as read: subject, then body
  bool namedPoster = false;          // the drop file names the poster
  std::string firstName, lastName;   // its lines 7 and 8 as read

  bool StopsForSure() const { return !causes.empty() && causes.back().certain; }
  bool Explains(const std::string& stop) const {
    return std::any_of(causes.begin(), causes.end(),
                       [&](const Cause& cause) { return cause.message == stop; });
  }
};

// The stops and the article that the inputs call for, from the reading
// rules of each file (the byte-by-byte model) and the order of the phases.
// Nothing here knows how the door blanks, trims, capitalises or lays out.
Expectation Expect(const RunSettings& settings, const DirectoryNames& directories,
                   const std::optional<std::string>& answer, const std::optional<std::string>& drop,
                   const std::optional<std::string>& ansi,
                   const std::optional<std::string>& ascii) {
  Expectation expect;
  auto stops = [&](const std::string& message) {
    expect.causes.push_back({message, true});
    return expect;
  };
  if (directories.answer) return stops(kNotAFile);
  if (!Present(answer)) return expect;
  const ModelLines lines = ReadModelLines(*answer, true);
  if (!lines.stop.empty()) return stops(lines.stop);
  expect.usesAnswer = true;
  for (std::size_t index = 0; index < lines.lines.size() && index < kArticleLines; ++index) {
    expect.article.push_back(lines.lines[index]);
  }
  while (!expect.article.empty() && expect.article.back().empty()) expect.article.pop_back();
  if (expect.article.empty()) return expect;

  if (directories.drop) return stops(kNotAFile);
  std::size_t longestPoster = 5;  // SysOp
  if (Present(drop)) {
    const ModelLines dropLines = ReadModelLines(*drop, true, kDropLines);
    if (!dropLines.stop.empty()) return stops(dropLines.stop);
    expect.namedPoster = true;
    expect.firstName = dropLines.lines[6];
    expect.lastName = dropLines.lines[7];
    longestPoster = expect.firstName.size() + 1 + expect.lastName.size();
    if (longestPoster > kLongest) expect.causes.push_back({kTooLong, false});
  }

  expect.rebuilds = true;
  if (directories.lock || directories.ansi) return stops(kNotAFile);
  if (Present(ansi)) {
    const std::string stop = ReadModelLines(*ansi, false, 0, std::string::npos).stop;
    if (!stop.empty()) return stops(stop);
  }
  if (directories.ascii) return stops(kNotAFile);
  if (Present(ascii)) {
    const std::string stop = ReadModelLines(*ascii, false, 0, std::string::npos).stop;
    if (!stop.empty()) return stops(stop);
  }
  // "Posted by ", the name, " on " and the date make one text.
  if (!settings.noPost && longestPoster + 24 > kLongest) expect.causes.push_back({kTooLong, false});
  return expect;
}

// `line` without its colour sequences, each of which must be ESC "[", the
// parameters and "m".
std::string WithoutColour(const std::string& line) {
  std::string plain;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '\x1B') {
      plain += line[at];
      continue;
    }
    FUZZ_CHECK(at + 1 < line.size() && line[at + 1] == '[', "an ESC starts no sequence", line);
    const std::size_t end = line.find_first_not_of("0123456789;.E+-", at + 2);
    FUZZ_CHECK(end != std::string::npos && line[end] == 'm', "a colour sequence is cut", line);
    at = end;
  }
  return plain;
}

// A new bulletin cut into its parts: the lines from the header to the new
// article's end (which hold no line end of their own), the carried bytes and
// the closing prompt's line.
struct NewBulletin {
  std::vector<std::string> article;  // header, empty line, box, article end
  std::string carried;               // each carried line with its CR LF
  std::string prompt;                // without its CR LF; "" under /NOENTER
};

NewBulletin Parts(const std::string& bytes, bool noEnter, const std::string& which) {
  FUZZ_CHECK(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0,
             which + "the last line has no line end", bytes);
  NewBulletin parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = bytes.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos, which + "the new article has no end", bytes);
    parts.article.push_back(bytes.substr(at, end - at));
    at = end + 2;
    if (parts.article.size() > 2 && parts.article.back().empty()) break;
  }
  std::size_t carriedEnd = bytes.size();
  if (!noEnter) {
    FUZZ_CHECK(at < bytes.size(), which + "the closing prompt is missing", bytes);
    const std::size_t last = bytes.rfind("\r\n", bytes.size() - 3);
    carriedEnd = last == std::string::npos || last + 2 < at ? at : last + 2;
    parts.prompt = bytes.substr(carriedEnd, bytes.size() - 2 - carriedEnd);
  }
  parts.carried = bytes.substr(at, carriedEnd - at);
  return parts;
}

// Checks one box line against the column rules: `left` bytes, then the
// content, then filler up to the right border `right` in column 74, or
// right after the content where it does not fit.
void CheckClosing(const std::string& line, std::size_t contentEnd, char filler, char right,
                  const std::string& what) {
  const std::size_t rightAt = std::max(kRightColumn - 1, contentEnd);
  FUZZ_CHECK(line.size() == rightAt + 1 && line[rightAt] == right,
             what + " does not close in its column", line);
  FUZZ_CHECK(AllOf(std::string_view(line).substr(contentEnd, rightAt - contentEnd), filler),
             what + " is not filled up to its right border", line);
}

// A box row of the caller's `text`: left border, a blank, the text as the
// caller wrote it, less its control bytes.
void CheckRow(const std::string& row, const std::string& text, const std::string& what) {
  const std::string left = std::string(kBoxIndent, ' ') + kSide + ' ';
  FUZZ_CHECK(row.compare(0, left.size(), left) == 0, what + " has no left border", row);
  // Caller text keeps its length, so a row's geometry is that of its text.
  const std::size_t contentEnd = left.size() + text.size();
  CheckClosing(row, contentEnd, ' ', kSide, what);
  const std::string shown = row.substr(left.size(), text.size());
  FUZZ_CHECK(!HoldsControlBytes(shown), what + " shows a control byte", row);
  FUZZ_CHECK(Visible(shown) == Visible(text), what + " does not show the caller's text", row);
}

// The header, the empty line and the new article's box, as a caller sees
// them (for the ANSI bulletin: without its colour sequences).
void CheckArticle(const std::vector<std::string>& lines, const RunSettings& settings,
                  const Expectation& expect, const std::string& which) {
  const std::size_t body = expect.article.size() - 1;
  const std::size_t count = 2 + 3 + body + (settings.noPost ? 0 : 2) + 1 + 1;
  FUZZ_CHECK(lines.size() == count,
             which + "the new article has " + std::to_string(lines.size()) + " lines, not " +
                 std::to_string(count),
             "");

  const std::string& header = lines[0];
  const std::string lead =
      "\x0C" + settings.noAbortCode.bytes() + (settings.enterAll ? "\x05" : "");
  const std::string title = "Corvanto by Marbelthorn" + std::string(23, ' ');
  FUZZ_CHECK(header == lead + title + settings.abortPrompt.bytes(), which + "the header is wrong",
             header);
  FUZZ_CHECK(lines[1].empty(), which + "line 2 is not empty", lines[1]);

  // The tab: its top's run of dashes spans the subject and two blanks and a
  // dash on either side.
  const std::string& tabTop = lines[2];
  const std::string tabLeft = std::string(kTabIndent, ' ') + kTopLeft;
  FUZZ_CHECK(
      tabTop.size() >= tabLeft.size() + 5 && tabTop.compare(0, tabLeft.size(), tabLeft) == 0 &&
          tabTop.back() == kTopRight &&
          AllOf(std::string_view(tabTop).substr(tabLeft.size(), tabTop.size() - tabLeft.size() - 1),
                kDash),
      which + "the tab's top is wrong", tabTop);
  const std::size_t subjectLength = tabTop.size() - tabLeft.size() - 1 - 4;
  const std::size_t tabRightAt = tabTop.size() - 1;  // where both tab corners on the right stand

  // The frame's top: the tab's sides under the tab's corners, the subject
  // between them, then dashes to the right corner.
  const std::string& frameTop = lines[3];
  const std::string frameLeft =
      std::string(kBoxIndent, ' ') + kTopLeft + std::string(9, kDash) + kTabLeft + "  ";
  FUZZ_CHECK(frameTop.size() > tabRightAt &&
                 frameTop.compare(0, frameLeft.size(), frameLeft) == 0 &&
                 frameTop.compare(tabRightAt - 2, 3, std::string("  ") + kTabRight) == 0,
             which + "the frame's top does not meet the tab", frameTop);
  CheckClosing(frameTop, tabRightAt + 1, kDash, kTopRight, which + "the frame's top");
  const std::string subject = frameTop.substr(frameLeft.size(), subjectLength);
  const std::string& subjectLine = expect.article[0];
  FUZZ_CHECK(!HoldsControlBytes(subject), which + "the subject shows a control byte", subject);
  FUZZ_CHECK(Visible(subject) == Visible(subjectLine),
             which + "the subject does not show the caller's first line", frameTop);
  FUZZ_CHECK(subject.empty() || (subject.front() != ' ' && subject.back() != ' '),
             which + "the subject keeps a blank at an end", subject);
  FUZZ_CHECK(subject.size() <= subjectLine.size(), which + "the subject grew", subject);

  // The tab's bottom closes the tab under its top and the frame on the right.
  const std::string& tabBottom = lines[4];
  const std::string bottomLeft =
      std::string(kBoxIndent, ' ') + kSide + std::string(9, ' ') + kBottomLeft;
  FUZZ_CHECK(
      tabBottom.size() > tabRightAt && tabBottom.compare(0, bottomLeft.size(), bottomLeft) == 0 &&
          AllOf(
              std::string_view(tabBottom).substr(bottomLeft.size(), tabRightAt - bottomLeft.size()),
              kDash) &&
          tabBottom[tabRightAt] == kBottomRight,
      which + "the tab's bottom does not close the tab", tabBottom);
  CheckClosing(tabBottom, tabRightAt + 1, ' ', kSide, which + "the tab's bottom");

  std::size_t at = 5;
  for (std::size_t line = 1; line <= body; ++line, ++at) {
    CheckRow(lines[at], expect.article[line], which + "body row " + std::to_string(line));
  }
  if (!settings.noPost) {
    CheckRow(lines[at++], "", which + "the row above the poster");
    const std::string& posted = lines[at++];
    const std::string before = "Posted by ";
    const std::string after = " on " + kDateText;
    const std::size_t start = kBoxIndent + 2;
    const std::size_t end = posted.rfind(after);
    FUZZ_CHECK(posted.compare(start, before.size(), before) == 0 && end != std::string::npos &&
                   end >= start + before.size(),
               which + "the posted-by row is wrong", posted);
    const std::string name = posted.substr(start + before.size(), end - start - before.size());
    if (expect.namedPoster) {
      // Capitalising changes letters' case alone.
      FUZZ_CHECK(!HoldsControlBytes(name), which + "the poster's name shows a control byte", name);
      FUZZ_CHECK(InCase(Visible(name), true) ==
                     InCase(Visible(expect.firstName) + Visible(expect.lastName), true),
                 which + "the poster's name is not the caller's", posted);
      // Each name is trimmed; an empty first name still leaves its blank
      // before the last one.
      FUZZ_CHECK(name.empty() || name.back() != ' ', which + "the poster's name ends in a blank",
                 name);
    } else {
      FUZZ_CHECK(name == "SysOp", which + "the poster without a drop file is not SysOp", posted);
    }
    CheckRow(posted, posted.substr(start, end + after.size() - start), which + "the posted-by row");
  }
  const std::string& bottom = lines[at++];
  const std::string bottomBorder = std::string(kBoxIndent, ' ') + kBottomLeft +
                                   std::string(kRightColumn - kBoxIndent - 2, kDash) + kBottomRight;
  FUZZ_CHECK(bottom == bottomBorder + settings.entryPause.bytes(),
             which + "the bottom border is wrong", bottom);
  FUZZ_CHECK(lines[at].empty(), which + "the new article has no article end", lines[at]);
}

// The smallest whole number of at least 1 that is not below retainCount - 1:
// how many earlier articles the retain count leaves room for.
double EarlierArticles(float retainCount) {
  return std::max(1.0, std::ceil(static_cast<double>(retainCount) - 1.0));
}

// The carried bytes are lines 3 on of the old bulletin, as its reading rules
// give them, each with CR LF: up to the article end of the last earlier
// article that the retain count leaves room for, or, when it holds fewer,
// every line but its closing prompt (every line under /NOENTER).
void CheckCarried(const std::string& carried, const std::optional<std::string>& old,
                  const RunSettings& settings, const std::string& which) {
  if (!Present(old)) {
    FUZZ_CHECK(carried.empty(), which + "lines are carried from no old bulletin", carried);
    return;
  }
  const std::vector<std::string> lines = ReadModelLines(*old, false, 0, std::string::npos).lines;
  const double room = EarlierArticles(settings.retainCount);
  std::size_t last = settings.noEnter ? lines.size() : lines.size() - 1;  // a line number
  double ends = 0;
  for (std::size_t number = 3; number <= lines.size(); ++number) {
    if (IsArticleEnd(lines[number - 1]) && ++ends >= room) {
      last = number;
      break;
    }
  }
  std::string expected;
  for (std::size_t number = 3; number <= last; ++number) expected += lines[number - 1] + "\r\n";
  // The same start and the same bytes: nothing of a carried line changed.
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(carried.begin(), carried.end(), expected.begin(), expected.end()).first -
      carried.begin());
  FUZZ_CHECK(same == std::min(carried.size(), expected.size()),
             which + "a carried line is not the old one", carried.substr(same, 200));
  FUZZ_CHECK(carried.size() == expected.size(),
             which + (carried.size() < expected.size() ? "old lines are lost"
                                                       : "more old lines are carried than the "
                                                         "retain count leaves room for"),
             "");
}

const std::vector<std::string> kPathStops = {"Path not found", "Path/File access error",
                                             "Device unavailable", "File not found",
                                             "Illegal function call"};

bool IsPathStop(const std::string& message) {
  for (const std::string& stop : kPathStops) {
    if (message == stop) return true;
  }
  return false;
}

bool RunQuietly(const Text& tail, std::string& stop, std::string* output = nullptr) {
  std::string ignored;
  UseStandardOutput(output ? output : &ignored);
  UseFixedDate(&kDate);
  LocalScreen().Reset();
  const bool stopped = Stopped([&] { RunDoor(tail); }, stop);
  UseFixedDate(nullptr);
  UseStandardOutput(nullptr);
  return !stopped;
}

// A short full run on a fresh node must go through: nothing of the run
// before it, stopped or not (the lock, the replacements, the open file),
// may reach the next.
void CheckNextRunStartsClean() {
  MemoryFileServices files;
  files.MakeDirectories(kNode);
  files.ChangeDirectory(kNode);
  files.Put(kAnswerName, "SUBJECT\r\nBODY\r\n");
  std::string stop;
  FUZZ_CHECK(RunQuietly("", stop), "a clean run after a stop stopped: " + stop, "");
  const std::map<std::string, std::string> after = files.Files();
  FUZZ_CHECK(after.size() == 3 && after.count("/NODE/NEWS.ANS") && after.count("/NODE/NEWS.ASC") &&
                 after.count("/NODE/NEWS.LCK"),
             "a clean run after a stop left other files", "");
  FUZZ_CHECK(files.OpenHandles() == 0 && files.LocksHeld() == 0,
             "a clean run after a stop left a file open", "");
}

// What a run had and left, for the verdicts.
struct Run {
  std::string_view bytes;
  Text tail;
  RunSettings settings;
  bool settingsStop = false;
  std::string settingsMessage;
  bool help = false;
  bool finished = false;
  std::string stop;
  std::string output;
  bool usualNames = false;
  DirectoryNames directories;  // a made textfiles directory can fall on a file's name
  bool leftoverPlanted = false;
  bool leftoverListed = false;  // it stands in the textfiles directory itself
  std::string ansiName, asciiName;
  std::string ansiPath, asciiPath, lockPath, leftoverPath, answerPath, dropPath;
  std::string newAnsiPath, newAsciiPath;
  std::optional<std::string> answer, drop, ansi, ascii;
  std::map<std::string, std::string> before, after;
};

bool IsProbed(const Run& run, const std::string& path) {
  return path == run.answerPath || path == run.dropPath || path == run.ansiPath ||
         path == run.asciiPath;
}

// Every file that was there is still there and the same, but for those in
// `gone`, the bulletins (judged on their own) and the files of 0 or 1 byte
// that the presence test takes away.
void CheckKept(const Run& run, const std::vector<std::string>& gone) {
  for (const auto& [path, content] : run.before) {
    const auto found = run.after.find(path);
    if (found == run.after.end()) {
      bool allowed = content.size() <= 1 && IsProbed(run, path);
      for (const std::string& name : gone) allowed = allowed || name == path;
      FUZZ_CHECK(allowed, "the run took away " + path, run.bytes);
    } else if (path != run.ansiPath && path != run.asciiPath) {
      FUZZ_CHECK(found->second == content, "the run changed " + path, run.bytes);
    }
  }
}

void JudgeStop(const Run& run, const Expectation& expect) {
  const bool pathStop = expect.rebuilds && !run.usualNames && IsPathStop(run.stop);
  FUZZ_CHECK(expect.Explains(run.stop) || pathStop,
             "the run stopped with \"" + run.stop + "\", which its inputs do not call for",
             run.bytes);
  // A stop keeps every file as it was; only the lock file may be new, and a
  // killed run's leftover may be gone (it is cleared under the lock).
  CheckKept(run, {run.leftoverPath});
  for (const auto& [path, content] : run.after) {
    if (run.before.count(path) != 0) {
      FUZZ_CHECK(content == run.before.at(path), "a stopped run changed " + path, run.bytes);
    } else {
      FUZZ_CHECK(path == run.lockPath && content.empty(), "a stopped run left " + path, run.bytes);
    }
  }
}

struct Bulletin {
  bool written;
  bool ansi;
  const std::string& name;
  const std::string& oldPath;
  const std::string& newPath;
  const std::optional<std::string>& old;
};

// Judges each bulletin that the run wrote on its own, then both together.
void JudgeBulletins(const Run& run, const Expectation& expect) {
  const RunSettings& settings = run.settings;
  for (const auto& entry : run.after) {
    const std::string& path = entry.first;
    FUZZ_CHECK(run.before.count(path) != 0 || path == run.lockPath ||
                   (settings.writeAnsi && path == run.newAnsiPath) ||
                   (settings.writeAscii && path == run.newAsciiPath),
               "the run left " + path, run.bytes);
  }
  FUZZ_CHECK(run.after.count(run.lockPath) != 0, "the lock file is missing", run.bytes);
  const Bulletin bulletins[] = {
      {settings.writeAnsi, true, run.ansiName, run.ansiPath, run.newAnsiPath, run.ansi},
      {settings.writeAscii, false, run.asciiName, run.asciiPath, run.newAsciiPath, run.ascii},
  };
  std::vector<std::vector<std::string>> shown;  // each written bulletin's article, as seen
  for (const Bulletin& bulletin : bulletins) {
    if (!bulletin.written) {
      if (Present(bulletin.old)) {
        FUZZ_CHECK(run.after.count(bulletin.oldPath) != 0 &&
                       run.after.at(bulletin.oldPath) == *bulletin.old,
                   "a bulletin that is not written changed", run.bytes);
      }
      continue;
    }
    FUZZ_CHECK(run.after.count(bulletin.newPath) != 0, "a bulletin was not written", run.bytes);
    if (Present(bulletin.old)) {
      FUZZ_CHECK(bulletin.newPath == bulletin.oldPath,
                 "the new bulletin does not keep the old one's name", run.bytes);
    }
    const std::string which = bulletin.ansi ? "ANSI bulletin: " : "ASCII bulletin: ";
    const NewBulletin parts = Parts(run.after.at(bulletin.newPath), settings.noEnter, which);
    std::vector<std::string> seen = parts.article;
    if (bulletin.ansi) {
      for (std::string& line : seen) line = WithoutColour(line);
    }
    CheckArticle(seen, settings, expect, which);
    CheckCarried(parts.carried, bulletin.old, settings, which);
    const std::string prompt = "Press [Enter] to Continue: \x01" + settings.noAbortCode.bytes();
    FUZZ_CHECK((bulletin.ansi ? WithoutColour(parts.prompt) : parts.prompt) ==
                   (settings.noEnter ? "" : prompt),
               which + "the closing prompt is wrong", parts.prompt);
    shown.push_back(seen);
  }
  if (shown.size() == 2) {
    FUZZ_CHECK(shown[0] == shown[1], "the two bulletins show different new articles", run.bytes);
  }
}

// The byte where the lines that a next run carries begin (line 3), and the
// one after the new article's end.
void ArticleSpan(const std::string& bytes, std::size_t& start, std::size_t& end) {
  start = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
  end = bytes.find("\r\n\r\n", start) + 4;
}

// The next run, with another article and the same tail, carries this run's
// article whole and first: its scan reads the new bulletins as the writers
// meant them.
void CheckNextRunCarries(MemoryFileServices& files, const Run& run) {
  files.Put(kAnswerName, kNextAnswer);
  std::string stop, output;
  FUZZ_CHECK(RunQuietly(run.tail, stop, &output), "the run after a full run stopped: " + stop,
             output);
  const std::pair<bool, const std::string*> written[] = {
      {run.settings.writeAnsi, &run.newAnsiPath}, {run.settings.writeAscii, &run.newAsciiPath}};
  for (const auto& [wrote, path] : written) {
    if (!wrote) continue;
    const std::string& first = run.after.at(*path);
    std::string next;
    FUZZ_CHECK(files.Get(*path, next), "the next run lost " + *path, run.bytes);
    std::size_t firstStart = 0, firstEnd = 0, nextStart = 0, nextEnd = 0;
    ArticleSpan(first, firstStart, firstEnd);
    ArticleSpan(next, nextStart, nextEnd);
    FUZZ_CHECK(
        next.compare(nextEnd, firstEnd - firstStart, first, firstStart, firstEnd - firstStart) == 0,
        "the next run does not carry the new article first in " + *path, run.bytes);
  }
}

// Gives true when the run wrote new bulletins.
bool Judge(const Run& run) {
  if (run.settingsStop) {
    FUZZ_CHECK(!run.finished && run.stop == run.settingsMessage,
               "the run did not stop as its settings did: " + run.stop, run.bytes);
    FUZZ_CHECK(run.after == run.before, "a run that stopped on its settings touched a file",
               run.bytes);
    return false;
  }
  if (run.help) {
    FUZZ_CHECK(run.finished, "a help run stopped: " + run.stop, run.bytes);
    FUZZ_CHECK(run.after == run.before, "a help run touched a file", run.bytes);
    return false;
  }
  const Expectation expect =
      Expect(run.settings, run.directories, run.answer, run.drop, run.ansi, run.ascii);
  if (!run.finished) {
    JudgeStop(run, expect);
    return false;
  }
  FUZZ_CHECK(
      !expect.StopsForSure(),
      "the run went through where the inputs call for \"" + expect.causes.back().message + "\"",
      run.bytes);
  const std::string closingWord = "\x1B[31mDone\x1B[0m\r\n";
  FUZZ_CHECK(run.output.size() >= closingWord.size() &&
                 run.output.compare(run.output.size() - closingWord.size(), closingWord.size(),
                                    closingWord) == 0,
             "the run did not end with its closing word", run.output);

  std::vector<std::string> gone;
  // The answer file goes once the run is through with it (every bulletin
  // holds its article, which JudgeBulletins sees), and only then.
  if (expect.usesAnswer && !run.settings.noKill) gone.push_back(run.answerPath);
  // A killed run's leftover is cleared under the lock wherever the names
  // lead; one in the textfiles directory itself, under a prefix without a
  // separator, must be gone.
  std::vector<std::string> mayGo = gone;
  if (expect.rebuilds && run.leftoverPlanted) {
    mayGo.push_back(run.leftoverPath);
    if (run.leftoverListed) gone.push_back(run.leftoverPath);
  }
  CheckKept(run, mayGo);
  for (const std::string& path : gone) {
    FUZZ_CHECK(run.after.count(path) == 0, "the run did not take away " + path, run.bytes);
  }
  if (expect.rebuilds) {
    JudgeBulletins(run, expect);
    return true;
  }
  for (const auto& [path, content] : run.after) {
    FUZZ_CHECK(run.before.count(path) != 0 && run.before.at(path) == content,
               "the run wrote " + path + " without an article", run.bytes);
  }
  return false;
}

void RunOnce(std::string_view bytes) {
  const Input input = Split(bytes);
  Run run;
  run.bytes = bytes;
  run.tail = Text(input.tail);
  run.settingsStop =
      Stopped([&] { run.settings = BuildRunSettings(run.tail); }, run.settingsMessage);
  std::string ignored;
  (void)Stopped([&] { run.help = HelpRequested(run.tail); }, ignored);

  const std::string directory = run.settings.textfilesDir.bytes();
  const std::string prefix = run.settings.filePrefix.bytes();
  run.ansiName = directory + prefix + ".ANS";
  run.asciiName = directory + prefix + ".ASC";
  const std::string lockName = directory + prefix + ".LCK";
  const std::string leftoverName = directory + prefix + kLeftoverTail;
  {
    MemoryFileServices files;
    files.MakeDirectories(kNode);
    files.ChangeDirectory(kNode);
    if ((input.choices & kLeaveDirectoryOut) == 0) files.MakeDirectories(directory);
    const std::string directoryPath = files.PathOf(directory);
    // Names that hold no surprise: an existing directory, a prefix without
    // separators and short enough for the temporary files beside it.
    run.usualNames = !directoryPath.empty() && files.Directories().count(directoryPath) != 0 &&
                     prefix.find_first_of("\\/") == std::string::npos && prefix.size() <= 200 &&
                     directory.size() + prefix.size() < 3000;
    if (input.answer) files.Put(kAnswerName, *input.answer);
    if (input.drop) files.Put(kDropName, *input.drop);
    const bool lower = (input.choices & kLowerCaseBulletins) != 0;
    auto spelt = [&](const std::string& name) { return lower ? InCase(name, false) : name; };
    run.ansi = input.ansi;
    run.ascii = input.ascii;
    if (run.ansi && !files.Put(directory + spelt(prefix + ".ANS"), *run.ansi)) run.ansi.reset();
    if (run.ascii && !files.Put(directory + spelt(prefix + ".ASC"), *run.ascii)) {
      run.ascii.reset();
    }
    if ((input.choices & kPlantBystanders) != 0 && InCase(prefix, false) != "other") {
      // Never the door's to touch, whatever its prefix.
      files.Put(directory + "OTHER.ANS", "\x0COTHER NEWS\r\n\r\n");
      files.Put(directory + "OTHER.ASC", "\x0COTHER NEWS\r\n\r\n");
    }
    if ((input.choices & kPlantLeftover) != 0) {
      run.leftoverPlanted = files.Put(leftoverName, "LEFT BEHIND\r\n");
      run.leftoverListed = prefix.find_first_of("\\/") == std::string::npos;
    }
    run.ansiPath = files.PathOf(run.ansiName);
    run.asciiPath = files.PathOf(run.asciiName);
    run.lockPath = files.PathOf(lockName);
    run.leftoverPath = files.PathOf(leftoverName);
    run.answerPath = files.PathOf(kAnswerName);
    run.dropPath = files.PathOf(kDropName);
    auto isDirectory = [&](const std::string& path) {
      return !path.empty() && files.Directories().count(path) != 0;
    };
    run.directories = {isDirectory(run.answerPath), isDirectory(run.dropPath),
                       isDirectory(run.lockPath), isDirectory(run.ansiPath),
                       isDirectory(run.asciiPath)};
    run.before = files.Files();
    if (run.before.count(run.answerPath) != 0) run.answer = run.before.at(run.answerPath);
    if (run.before.count(run.dropPath) != 0) run.drop = run.before.at(run.dropPath);

    files.SetReadLimit(kReadLimits[(input.choices >> 1) & 0x07]);
    run.finished = RunQuietly(run.tail, run.stop, &run.output);
    run.after = files.Files();
    run.newAnsiPath = files.PathOf(run.ansiName);
    run.newAsciiPath = files.PathOf(run.asciiName);
    FUZZ_CHECK(files.OpenHandles() == 0, "the run left a file open", bytes);
    FUZZ_CHECK(files.LocksHeld() == 0, "the run left the lock held", bytes);
    FUZZ_CHECK(files.BadHandleCalls() == 0, "the run used a handle that was not open", bytes);
    if (Judge(run)) CheckNextRunCarries(files, run);
    files.SetReadLimit(0);
  }
  if (std::getenv("CORVANTO_FUZZ_VERBOSE")) {
    std::fprintf(stderr, "%s%s\n", run.finished ? "finished" : "stopped: ", run.stop.c_str());
  }
  CheckNextRunStartsClean();
}

}  // namespace
}  // namespace corvanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvanto::RunOnce(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
