// A whole run of the door on an in-memory node: any answer file, door drop
// file, previous bulletins and command tail. A run that stops leaves every
// file as it was; a run that ends writes bulletins with the layout that the
// writers promise, the new article on top and the old lines carried over
// as the scan chooses them. Stops are foretold where the inputs call for
// them, so a stop without a cause is a finding too.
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
#include "bulletin/BulletinScan.h"
#include "door/DoorRun.h"
#include "door/RunSettings.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "screen/TextScreen.h"
#include "support/MemoryFileServices.h"
#include "textio/Text.h"
#include "textio/TextFile.h"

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
const std::string kEsc = "\x1B";
const std::string kLeftoverTail = ".ASC.0123456789ABCDEF.TMP";
constexpr std::size_t kLongest = 32767;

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
  input.tail = CommandTailOf(parts[0]);
  std::optional<std::string>* files[] = {&input.answer, &input.drop, &input.ansi, &input.ascii};
  for (std::size_t index = 1; index < parts.size() && index <= 4; ++index) {
    *files[index - 1] = parts[index];
  }
  return input;
}

std::string Repeat(std::size_t count, char byte) { return std::string(count, byte); }

std::string Blanked(std::string line) {
  for (char& byte : line) {
    if (static_cast<unsigned char>(byte) < 0x20) byte = ' ';
  }
  return line;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Capitalised(std::string name) {
  for (std::size_t index = 0; index < name.size(); ++index) {
    char& byte = name[index];
    if (index == 0 && byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    if (index > 0 && byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return name;
}

// The run as the inputs call for it, worked out without the door's code.
struct Model {
  std::string stop;         // the stop that the inputs call for, "" for none
  bool rebuilds = false;    // the run reaches the bulletins
  bool usesAnswer = false;  // the article is taken (and the answer file used up)
  std::string subject;
  std::vector<std::string> body;
  std::string poster = "SysOp";
  std::string ansiCarried, asciiCarried;
};

bool IsArticleEnd(const std::string& line) { return line.find_first_not_of(' ') == line.npos; }

// Lines 3 to the carry-over limit - 1 of a previous bulletin, each with its
// line end; "" with the stop's message in `stop` when it cannot be read.
std::string ModelCarried(const std::string& bytes, float retainCount, bool noEnter,
                         std::string& stop) {
  // The scan takes a line of any length: the writers make some longer than
  // a text can be.
  const ModelLines model = ReadModelLines(bytes, false, 0, std::string::npos);
  if (!model.stop.empty()) {
    stop = model.stop;
    return "";
  }
  std::vector<std::string> lines = model.lines;
  std::size_t limit = lines.size();
  if (noEnter) {
    lines.push_back("*");
    limit = lines.size();
  }
  float countdown = retainCount - 1;
  for (std::size_t number = 3; number <= lines.size(); ++number) {
    if (!IsArticleEnd(lines[number - 1])) continue;
    countdown -= 1;
    if (countdown <= 0) {
      limit = number + 1;
      break;
    }
  }
  std::string carried;
  for (std::size_t number = 3; number < limit; ++number) carried += lines[number - 1] + "\r\n";
  return carried;
}

bool Present(const std::optional<std::string>& file) { return file && file->size() > 1; }

// Which of the run's names lead to a directory, which cannot be read or
// written as a file: the presence test (or the lock) stops the run there.
struct DirectoryNames {
  bool answer = false, drop = false, lock = false, ansi = false, ascii = false;
};

const std::string kNotAFile = "Path/File access error";

Model ModelRun(const RunSettings& settings, const DirectoryNames& directories,
               const std::optional<std::string>& answer, const std::optional<std::string>& drop,
               const std::optional<std::string>& ansi, const std::optional<std::string>& ascii) {
  Model model;
  if (directories.answer) {
    model.stop = kNotAFile;
    return model;
  }
  if (!Present(answer)) return model;
  const ModelLines lines = ReadModelLines(*answer, true);
  if (!lines.stop.empty()) {
    model.stop = lines.stop;
    return model;
  }
  std::vector<std::string> kept;
  for (std::size_t index = 0; index < lines.lines.size() && index < 100; ++index) {
    kept.push_back(Blanked(lines.lines[index]));
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  model.usesAnswer = true;
  if (kept.empty()) return model;
  model.subject = Trimmed(kept[0]);
  model.body.assign(kept.begin() + 1, kept.end());

  if (directories.drop) {
    model.stop = kNotAFile;
    return model;
  }
  if (Present(drop)) {
    const ModelLines dropLines = ReadModelLines(*drop, true, 12);
    if (!dropLines.stop.empty()) {
      model.stop = dropLines.stop;
      return model;
    }
    const std::string first = Trimmed(Capitalised(Blanked(dropLines.lines[6])));
    const std::string last = Trimmed(Capitalised(Blanked(dropLines.lines[7])));
    if (!last.empty() && first.size() + 1 + last.size() > kLongest) {
      model.stop = "Illegal function call";
      return model;
    }
    model.poster = last.empty() ? first : first + " " + last;
  }

  model.rebuilds = true;
  if (directories.lock || directories.ansi) {
    model.stop = kNotAFile;
    return model;
  }
  if (Present(ansi)) {
    model.ansiCarried = ModelCarried(*ansi, settings.retainCount, settings.noEnter, model.stop);
    if (!model.stop.empty()) return model;
  }
  if (directories.ascii) {
    model.stop = kNotAFile;
    return model;
  }
  if (Present(ascii)) {
    model.asciiCarried = ModelCarried(*ascii, settings.retainCount, settings.noEnter, model.stop);
    if (!model.stop.empty()) return model;
  }
  if (!settings.noPost && model.poster.size() + 24 > kLongest) {
    model.stop = "Illegal function call";
    return model;
  }
  return model;
}

// The new bulletin's lines from its header to the new article's end, as the
// ASCII bulletin has them and the ANSI bulletin has them without colour.
std::vector<std::string> ModelArticle(const RunSettings& settings, const Model& model) {
  std::vector<std::string> lines;
  const std::string& subject = model.subject;
  const std::size_t fill = subject.size() < 52 ? 52 - subject.size() : 0;
  lines.push_back("\x0C" + settings.noAbortCode.bytes() + (settings.enterAll ? "\x05" : "") +
                  "Corvanto by Marbelthorn" + Repeat(23, ' ') + settings.abortPrompt.bytes());
  lines.push_back("");
  lines.push_back(Repeat(15, ' ') + "\xDA\xC4\xC4" + Repeat(subject.size(), '\xC4') +
                  "\xC4\xC4\xBF");
  lines.push_back(Repeat(5, ' ') + "\xDA" + Repeat(9, '\xC4') + "\xB4  " + subject + "  \xC3" +
                  Repeat(fill, '\xC4') + "\xBF");
  lines.push_back(Repeat(5, ' ') + "\xB3" + Repeat(9, ' ') + "\xC0\xC4\xC4" +
                  Repeat(subject.size(), '\xC4') + "\xC4\xC4\xD9" + Repeat(fill, ' ') + "\xB3");
  auto row = [](const std::string& text) {
    return Repeat(5, ' ') + "\xB3 " + text + Repeat(text.size() < 66 ? 66 - text.size() : 0, ' ') +
           "\xB3";
  };
  for (const std::string& line : model.body) lines.push_back(row(line));
  if (!settings.noPost) {
    lines.push_back(Repeat(5, ' ') + "\xB3" + Repeat(67, ' ') + "\xB3");
    lines.push_back(row("Posted by " + model.poster + " on " + kDateText));
  }
  lines.push_back(Repeat(5, ' ') + "\xC0" + Repeat(67, '\xC4') + "\xD9" +
                  settings.entryPause.bytes());
  lines.push_back("");
  return lines;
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

void CheckBulletin(const std::string& bytes, bool ansi, const std::vector<std::string>& article,
                   const std::string& carried, const std::string& closing) {
  const char* which = ansi ? "ANSI bulletin: " : "ASCII bulletin: ";
  std::size_t at = 0;
  for (const std::string& expected : article) {
    const std::size_t end = bytes.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos, std::string(which) + "the new article is cut", bytes);
    const std::string line = bytes.substr(at, end - at);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos,
               std::string(which) + "a line of the new article holds a line end", line);
    FUZZ_CHECK((ansi ? WithoutColour(line) : line) == expected,
               std::string(which) + "a line of the new article is wrong: " + Printable(line) +
                   " where the layout gives " + Printable(expected),
               "");
    at = end + 2;
  }
  FUZZ_CHECK(bytes.compare(at, std::string::npos, carried + closing) == 0,
             std::string(which) + "the carried lines and the closing prompt are wrong",
             bytes.substr(at));
}

// The next run's scan of a new bulletin finds the new article as the first
// one: its article end is the line after its bottom border.
void CheckScansBack(const std::string& name, std::size_t articleEnd) {
  PreviousBulletin previous;
  std::size_t limit = 0;
  std::string stop;
  FUZZ_CHECK(!Stopped([&] { ScanPreviousBulletin(name, 2, false, previous, limit); }, stop),
             "the new bulletin " + name + " cannot be read back: " + stop, "");
  FUZZ_CHECK(limit == articleEnd + 1, "the scan does not find the new article first in " + name,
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

// A short full run on a fresh node must go through: nothing of the run
// before it, stopped or not (the lock, the replacements, the open file),
// may reach the next.
void CheckNextRunStartsClean() {
  MemoryFileServices files;
  files.MakeDirectory(kNode);
  files.ChangeDirectory(kNode);
  files.Put(kAnswerName, "SUBJECT\r\nBODY\r\n");
  std::string stop;
  std::string output;
  UseStandardOutput(&output);
  LocalScreen().Reset();
  const bool stopped = Stopped([] { RunDoor(""); }, stop);
  UseStandardOutput(nullptr);
  FUZZ_CHECK(!stopped, "a clean run after a stop stopped: " + stop, "");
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

void JudgeStop(const Run& run, const Model& model) {
  const bool foretold = run.stop == model.stop;
  const bool pathStop = model.rebuilds && !run.usualNames && IsPathStop(run.stop);
  FUZZ_CHECK(
      foretold || pathStop,
      "the run stopped with \"" + run.stop + "\" where the inputs call for \"" + model.stop + "\"",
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

void JudgeBulletins(const Run& run, const Model& model) {
  const RunSettings& settings = run.settings;
  for (const auto& entry : run.after) {
    const std::string& path = entry.first;
    FUZZ_CHECK(run.before.count(path) != 0 || path == run.lockPath ||
                   (settings.writeAnsi && path == run.newAnsiPath) ||
                   (settings.writeAscii && path == run.newAsciiPath),
               "the run left " + path, run.bytes);
  }
  FUZZ_CHECK(run.after.count(run.lockPath) != 0, "the lock file is missing", run.bytes);
  const std::vector<std::string> article = ModelArticle(settings, model);
  struct Bulletin {
    bool written;
    bool ansi;
    const std::string& name;
    const std::string& oldPath;
    const std::string& newPath;
    const std::optional<std::string>& old;
    const std::string& carried;
  };
  const Bulletin bulletins[] = {
      {settings.writeAnsi, true, run.ansiName, run.ansiPath, run.newAnsiPath, run.ansi,
       model.ansiCarried},
      {settings.writeAscii, false, run.asciiName, run.asciiPath, run.newAsciiPath, run.ascii,
       model.asciiCarried},
  };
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
    const std::string words = "Press [Enter] to Continue: ";
    const std::string closing =
        settings.noEnter ? ""
        : bulletin.ansi
            ? kEsc + "[35m" + words + kEsc + "[37m\x01" + settings.noAbortCode.bytes() + "\r\n"
            : words + "\x01" + settings.noAbortCode.bytes() + "\r\n";
    CheckBulletin(run.after.at(bulletin.newPath), bulletin.ansi, article, bulletin.carried,
                  closing);
    CheckScansBack(bulletin.name, article.size());
  }
}

void Judge(const Run& run) {
  if (run.settingsStop) {
    FUZZ_CHECK(!run.finished && run.stop == run.settingsMessage,
               "the run did not stop as its settings did: " + run.stop, run.bytes);
    FUZZ_CHECK(run.after == run.before, "a run that stopped on its settings touched a file",
               run.bytes);
    return;
  }
  if (run.help) {
    FUZZ_CHECK(run.finished, "a help run stopped: " + run.stop, run.bytes);
    FUZZ_CHECK(run.after == run.before, "a help run touched a file", run.bytes);
    return;
  }
  const Model model =
      ModelRun(run.settings, run.directories, run.answer, run.drop, run.ansi, run.ascii);
  if (!run.finished) {
    JudgeStop(run, model);
    return;
  }
  FUZZ_CHECK(model.stop.empty(),
             "the run went through where the inputs call for \"" + model.stop + "\"", run.bytes);
  const std::string closingWord = kEsc + "[31mDone" + kEsc + "[0m\r\n";
  FUZZ_CHECK(run.output.size() >= closingWord.size() &&
                 run.output.compare(run.output.size() - closingWord.size(), closingWord.size(),
                                    closingWord) == 0,
             "the run did not end with its closing word", run.output);

  std::vector<std::string> gone;
  if (model.usesAnswer && !run.settings.noKill) gone.push_back(run.answerPath);
  // Leftovers are looked for in the textfiles directory, under the prefix:
  // a prefix with a separator in it puts the bulletins elsewhere.
  if (model.rebuilds && run.leftoverPlanted && run.leftoverListed) {
    gone.push_back(run.leftoverPath);
  }
  CheckKept(run, gone);
  for (const std::string& path : gone) {
    FUZZ_CHECK(run.after.count(path) == 0, "the run did not take away " + path, run.bytes);
  }
  if (model.rebuilds) {
    JudgeBulletins(run, model);
    return;
  }
  for (const auto& [path, content] : run.after) {
    FUZZ_CHECK(run.before.count(path) != 0 && run.before.at(path) == content,
               "the run wrote " + path + " without an article", run.bytes);
  }
}

std::string Lowered(std::string text) {
  for (char& byte : text) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return text;
}

void RunOnce(std::string_view bytes) {
  const Input input = Split(bytes);
  const Text tail(input.tail);
  Run run;
  run.bytes = bytes;
  run.settingsStop = Stopped([&] { run.settings = BuildRunSettings(tail); }, run.settingsMessage);
  std::string ignored;
  (void)Stopped([&] { run.help = HelpRequested(tail); }, ignored);

  const std::string directory = run.settings.textfilesDir.bytes();
  const std::string prefix = run.settings.filePrefix.bytes();
  run.ansiName = directory + prefix + ".ANS";
  run.asciiName = directory + prefix + ".ASC";
  const std::string lockName = directory + prefix + ".LCK";
  const std::string leftoverName = directory + prefix + kLeftoverTail;
  {
    MemoryFileServices files;
    files.MakeDirectory(kNode);
    files.ChangeDirectory(kNode);
    if ((input.choices & kLeaveDirectoryOut) == 0) files.MakeDirectory(directory);
    const std::string directoryPath = files.PathOf(directory);
    // Names that hold no surprise: an existing directory, a prefix without
    // separators and short enough for the temporary files beside it.
    run.usualNames = !directoryPath.empty() && files.Directories().count(directoryPath) != 0 &&
                     prefix.find_first_of("\\/") == std::string::npos && prefix.size() <= 200 &&
                     directory.size() + prefix.size() < 3000;
    if (input.answer) files.Put(kAnswerName, *input.answer);
    if (input.drop) files.Put(kDropName, *input.drop);
    const bool lower = (input.choices & kLowerCaseBulletins) != 0;
    auto spelt = [&](const std::string& name) { return lower ? Lowered(name) : name; };
    run.ansi = input.ansi;
    run.ascii = input.ascii;
    if (run.ansi && !files.Put(directory + spelt(prefix + ".ANS"), *run.ansi)) run.ansi.reset();
    if (run.ascii && !files.Put(directory + spelt(prefix + ".ASC"), *run.ascii)) {
      run.ascii.reset();
    }
    if ((input.choices & kPlantBystanders) != 0 && Lowered(prefix) != "other") {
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
    UseStandardOutput(&run.output);
    UseFixedDate(&kDate);
    LocalScreen().Reset();
    run.finished = !Stopped([&] { RunDoor(tail); }, run.stop);
    UseFixedDate(nullptr);
    UseStandardOutput(nullptr);
    files.SetReadLimit(0);
    run.after = files.Files();
    run.newAnsiPath = files.PathOf(run.ansiName);
    run.newAsciiPath = files.PathOf(run.asciiName);
    FUZZ_CHECK(files.OpenHandles() == 0, "the run left a file open", bytes);
    FUZZ_CHECK(files.LocksHeld() == 0, "the run left the lock held", bytes);
    FUZZ_CHECK(files.BadHandleCalls() == 0, "the run used a handle that was not open", bytes);
    Judge(run);  // the scan back of the new bulletins needs the files still in place
  }
  if (std::getenv("CORVANTO_FUZZ_VERBOSE")) {
    std::fprintf(stderr, "%s%s\n", run.finished ? "finished" : "stopped: ", run.stop.c_str());
  }
  CheckNextRunStartsClean();
}

}  // namespace
}  // namespace corvanto

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  corvanto::CatchStops();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvanto::RunOnce(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
