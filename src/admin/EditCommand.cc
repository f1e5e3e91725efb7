#include "admin/EditCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "admin/AdminBoard.h"
#include "admin/WebCommands.h"
#include "bulletin/BulletinBox.h"
#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinWriter.h"
#include "doorline/CommandLine.h"
#include "doorline/RunSettings.h"
#include "input/CallerText.h"
#include "platform/ChildProgram.h"
#include "platform/Files.h"
#include "platform/HostStop.h"
#include "platform/WorkDirectory.h"
#include "textio/Cp437.h"
#include "textio/RunLog.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';
const std::string kUnchanged = " (nothing changed)";
constexpr std::size_t kTextLimit = 1 << 20;  // far more than an article can hold
// The private directories of the editor's file: "corvanto-edit.PID.XXXXXX".
const std::string kEditDirectoryStem = "corvanto-edit";

/// An article's new subject and body, in CP437.
struct EditedText {
  std::string subject;
  std::vector<std::string> body;
  friend bool operator==(const EditedText&, const EditedText&) = default;
};

// The text the sysop edits: the subject, then the body, one line each.
std::string TextToEdit(const EditedText& text) {
  std::string out = ShownText(text.subject) + "\n";
  for (const std::string& line : text.body) out += ShownText(line) + "\n";
  return out;
}

// The bytes of the file `name` (a name of this system), or of standard
// input for "-".
std::string ReadTextFile(const std::string& name) {
  std::string bytes;
  if (name == "-") {
    char block[1 << 14];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0 && bytes.size() <= kTextLimit) {
      bytes.append(block, got);
    }
    if (std::ferror(stdin)) StopAdmin("standard input cannot be read" + kUnchanged);
  } else {
    FileServices& files = CurrentFileServices();
    FileHandle handle;
    FileFault fault = files.Open(name, FileMode::Read, handle);
    for (std::size_t got = 1; fault == FileFault::None && got > 0 && bytes.size() <= kTextLimit;) {
      char block[1 << 14];
      fault = files.Read(handle, block, sizeof block, got);
      bytes.append(block, got);
    }
    if (handle.value >= 0) (void)files.Close(handle);
    if (fault != FileFault::None) {
      StopAdmin(NativeFileName(name) + ": " + FaultReason(fault));
    }
  }
  if (bytes.size() > kTextLimit)
    StopAdmin("the new text is far too long for an article" + kUnchanged);
  return bytes;
}

// The editor's command: $VISUAL, else $EDITOR, split at blanks as shells
// and other tools split it ("code -w").
std::vector<std::string> EditorCommand() {
  const char* named = std::getenv("VISUAL");
  if (named == nullptr || *named == '\0') named = std::getenv("EDITOR");
  std::vector<std::string> words;
  const std::string command = named == nullptr ? "" : named;
  for (std::size_t at = command.find_first_not_of(" \t"); at != std::string::npos;) {
    const std::size_t end = command.find_first_of(" \t", at);
    words.push_back(command.substr(at, end - at));
    at = end == std::string::npos ? end : command.find_first_not_of(" \t", end);
  }
  if (words.empty()) {
    StopAdmin("no editor: set VISUAL or EDITOR, or give the text with --from FILE" + kUnchanged);
  }
  return words;
}

// Removes the editor's directory and whatever files the editor left in
// it; false when the directory stays.
bool RemoveEditDirectory(const std::string& directory) {
  FileServices& files = CurrentFileServices();
  std::vector<std::string> names;
  if (files.List(directory + "/", names) == FileFault::None) {
    for (const std::string& name : names) (void)files.Remove(directory + "/" + name);
  }
  return files.RemoveEmptyDirectory(directory) == FileFault::None;
}

// Removes the editors' directories that earlier edits, killed before they
// could, left behind: only those whose process is gone.
void RemoveAbandonedEditDirectories() {
  for (const std::string& directory : AbandonedPrivateDirectories(kEditDirectoryStem)) {
    if (RemoveEditDirectory(directory)) {
      LogLine("removed " + directory + ", which an edit that was killed left");
    } else {
      LogLine("could not remove " + directory + ", which an edit that was killed left");
    }
  }
}

// The file the editor left, read back: only a file itself (no link, pipe or
// device, which could make the read follow elsewhere or wait for ever).
std::string ReadEditedFile(const std::string& directory, const std::string& file) {
  FileServices& files = CurrentFileServices();
  FileStatus status;
  std::string finalName;
  FileFault fault = files.Status(file, status);
  if (fault == FileFault::None) fault = files.FinalName(file, finalName);
  const char* refusal = fault != FileFault::None            ? nullptr
                        : status.kind == EntryKind::Missing ? "no file"
                        : finalName != file                 ? "a link, not a file,"
                        : status.kind != EntryKind::File    ? "something other than a file"
                                                            : "";
  if (refusal == nullptr || *refusal != '\0') {
    RemoveEditDirectory(directory);
    StopAdmin(refusal == nullptr
                  ? file + ": " + FaultReason(fault) + kUnchanged
                  : "the editor left " + std::string(refusal) + " at " + file + kUnchanged);
  }
  std::string edited = ReadTextFile(file);
  RemoveEditDirectory(directory);
  return edited;
}

// `text` as the sysop leaves it in the editor.
std::string EditInEditor(const std::string& text) {
  std::vector<std::string> command = EditorCommand();
  RemoveAbandonedEditDirectories();
  // A stop asked for (SIGTERM, SIGHUP, the console closing) is noted, so
  // that the directory goes before the tool ends.
  WatchForHostStop();
  // A directory that only this user may enter, so no other user reads the
  // text or puts a file of their own in its place.
  const std::string directory = MakePrivateDirectory(kEditDirectoryStem);
  if (directory.empty()) StopAdmin("no private directory for the editor's file" + kUnchanged);
  const std::string file = NativeFileName(directory + "/article.txt");
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  FileFault fault = files.Open(file, FileMode::Write, handle);
  if (fault == FileFault::None) {
    fault = files.Write(handle, text.data(), text.size());
    const FileFault closed = files.Close(handle);
    if (fault == FileFault::None) fault = closed;
  }
  if (fault != FileFault::None) {
    RemoveEditDirectory(directory);
    StopAdmin(file + ": " + FaultReason(fault) + kUnchanged);
  }
  command.push_back(file);
  std::fflush(stdout);
  const int status = HostStopRequested() ? 0 : RunUserProgram(command);
  if (HostStopRequested()) {
    RemoveEditDirectory(directory);
    StopAdmin("stopped before the edit was taken" + kUnchanged);
  }
  if (status != 0) {
    RemoveEditDirectory(directory);
    StopAdmin(
        "the editor " + command[0] +
        (status < 0 ? " could not be started" : " ended with status " + std::to_string(status)) +
        kUnchanged);
  }
  return ReadEditedFile(directory, file);
}

// The CP437 line `number` of the new text, or the stop that says why it
// cannot be one.
std::string Cp437Line(std::string_view utf8, std::size_t number) {
  const std::string where = "line " + std::to_string(number) + " of the new text";
  std::string line;
  std::size_t at = 0;
  if (!Cp437FromUtf8(utf8, line, at)) {
    StopAdmin(where + " holds a character that the bulletins cannot show (byte " +
              std::to_string(at + 1) + "; they are CP437, the text is read as UTF-8)" + kUnchanged);
  }
  for (std::size_t column = 0; column < line.size(); ++column) {
    const auto byte = static_cast<unsigned char>(line[column]);
    if (byte < 0x20 || byte == 0x7F) {
      StopAdmin(where + " holds a control character at byte " + std::to_string(column + 1) +
                " (a caller's article may not)" + kUnchanged);
    }
  }
  return line;
}

// The new text as a caller's article: the subject within its limit, the
// body wrapped as the caller's editor wraps it, within its lines.
EditedText ParseEdited(const std::string& utf8) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    std::string_view line = std::string_view(utf8).substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(Cp437Line(line, lines.size() + 1));
    at = end + 1;
  }
  // As in an answer file, empty lines at the end belong to no article.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  EditedText text;
  if (lines.empty() || TrimLeft(Text(lines[0])).empty()) {
    StopAdmin("the new text has no subject on its first line" + kUnchanged);
  }
  text.subject = lines[0];
  if (text.subject.size() > kSubjectLimit) {
    StopAdmin("the subject takes " + std::to_string(kSubjectLimit) + " characters at most, not " +
              std::to_string(text.subject.size()) + kUnchanged);
  }
  bool anyText = false;
  for (std::size_t index = 1; index < lines.size(); ++index) {
    for (std::string& row : WrapCallerLine(lines[index], kRowTextLimit)) {
      anyText = anyText || row.find_first_not_of(' ') != std::string::npos;
      text.body.push_back(std::move(row));
    }
  }
  if (!anyText) StopAdmin("the new text has no body after its subject" + kUnchanged);
  if (text.body.size() > kCallerBodyLines) {
    StopAdmin("the body takes " + std::to_string(kCallerBodyLines) + " lines at most, not " +
              std::to_string(text.body.size()) + " (long lines wrapped)" + kUnchanged);
  }
  return text;
}

// The bytes `start` to `end` of the bulletin `name`, as they stand.
std::string ReadRange(const BulletinFile& file, std::int64_t start, std::int64_t end) {
  const std::string& name = file.name;
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  FileFault fault = files.Open(name, FileMode::Read, handle);
  std::string range;
  std::string block(1 << 16, '\0');
  for (std::int64_t at = 0; fault == FileFault::None && at < end;) {
    std::size_t got = 0;
    fault = files.Read(handle, block.data(), block.size(), got);
    if (got == 0) break;
    const std::int64_t from = std::max(at, start), to = std::min<std::int64_t>(at + got, end);
    if (from < to) {
      range.append(block, static_cast<std::size_t>(from - at), static_cast<std::size_t>(to - from));
    }
    at += static_cast<std::int64_t>(got);
  }
  if (handle.value >= 0) (void)files.Close(handle);
  if (fault != FileFault::None) StopAdmin(file.shown + ": " + FaultReason(fault));
  return range;
}

// The escape sequences that stand at `at` in `line`, one after the other.
std::string EscapesAt(const std::string& line, std::size_t at) {
  std::size_t end = at;
  while (end + 1 < line.size() && line[end] == kEscape && line[end + 1] == '[') {
    end += 2;
    while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7E)) ++end;
    if (end < line.size()) ++end;
  }
  return line.substr(at, end - at);
}

// The one escape sequence that ends just before `at` in `line`.
std::string EscapeBefore(const std::string& line, std::size_t at) {
  const std::size_t start = line.rfind("\x1B[", at == 0 ? 0 : at - 1);
  if (start == std::string::npos) return "";
  const std::string found = EscapesAt(line, start);
  return start + found.size() == at ? found : "";
}

/// How one bulletin draws the article: its colours, and where the rows
/// that stay (the poster's and the bottom border) begin.
struct BoxLayout {
  BulletinColours colours;
  std::int64_t keptFrom = 0;  // the offset in the bulletin of the first row kept
};

// The article's lines as the bulletin holds them (a CR ends each, an LF
// after it is part of its end), each with its offset.
std::vector<std::pair<std::int64_t, std::string>> RawLines(const std::string& bytes,
                                                           std::int64_t start) {
  std::vector<std::pair<std::int64_t, std::string>> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\r', at);
    const std::size_t next = end == std::string::npos                           ? bytes.size()
                             : end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2
                                                                                : end + 1;
    if (end == std::string::npos) end = bytes.size();
    lines.emplace_back(start + static_cast<std::int64_t>(at), bytes.substr(at, end - at));
    at = next;
  }
  return lines;
}

// How the bulletin `file` draws its article `index`, whose box has
// `bodyRows` rows and a poster's rows where `posted`; `ansi` tells whether
// its colours are read from it. A box not drawn as the door draws it
// stops the tool.
BoxLayout LayoutOf(const BulletinFile& file, std::size_t index, std::size_t bodyRows, bool posted,
                   bool ansi) {
  const std::int64_t start = file.map.StartOf(index);
  const auto lines = RawLines(ReadRange(file, start, file.map.articles[index].end), start);
  const std::size_t kept = 3 + bodyRows;
  const auto refuse = [&]() {
    StopAdmin("the box of the article in " + file.shown +
              " is not drawn as the door draws it: edit it by hand" + kUnchanged);
  };
  if (lines.size() < kept + (posted ? 3 : 1)) refuse();
  BoxLayout layout;
  layout.keptFrom = lines[kept].first;
  if (!ansi) return layout;
  const std::string& tabTop = lines[0].second;
  const std::string& frameTop = lines[1].second;
  const std::size_t tab = tabTop.find(kTabTopLeft, kTabIndent.size());
  const std::size_t right = tabTop.rfind(kTabTopRight);
  if (!tabTop.starts_with(kTabIndent) || tab == std::string::npos || right == std::string::npos) {
    refuse();
  }
  BulletinColours& colours = layout.colours;
  colours.box = tabTop.substr(kTabIndent.size(), tab - kTabIndent.size());
  colours.lineEnd = tabTop.substr(right + kTabTopRight.size());
  const std::string frameStart = std::string(kBoxIndent) + colours.box + std::string(kFrameTopLeft);
  const std::size_t tabRight = frameTop.rfind(kTabRight);
  if (!frameTop.starts_with(frameStart) || tabRight == std::string::npos) refuse();
  colours.subject = EscapesAt(frameTop, frameStart.size());
  colours.border = EscapeBefore(frameTop, tabRight);
  const std::string rowStart = std::string(kBoxIndent) + colours.box + std::string(kEdgeAndBlank);
  if (bodyRows > 0 && lines[3].second.starts_with(rowStart)) {
    colours.body = EscapesAt(lines[3].second, rowStart.size());
  } else {
    // A box without rows shows no colour for them: the door's own.
    const RunSettings settings = BuildRunSettings(CommandTailOf(""));
    colours.body = "\x1B[" + settings.foregroundColor.bytes() + "m";
  }
  if (colours.subject.empty() || colours.border.empty()) refuse();
  return layout;
}

// Writes `file`, as it was mapped, with its article `index` drawn anew
// from `text` as the new `bulletin` of the commit.
void ReplaceArticle(BulletinCommit& commit, Bulletin bulletin, const BulletinFile& file,
                    std::size_t index, const BoxLayout& layout, const EditedText& text) {
  TextFile& replacement = commit.Replace(bulletin);
  TextFile old = OpenInput(Text(file.name));
  const FileStatus now = StatusOf(Text(file.name));
  if (now.length != file.status.length || now.modified != file.status.modified) {
    StopAdmin(file.shown + " changed while it was read" + kUnchanged);
  }
  const std::int64_t start = file.map.StartOf(index);
  CopyBytes(old, 0, start, replacement);
  std::vector<Text> body;
  for (const std::string& line : text.body) body.emplace_back(line);
  WriteBoxTop(replacement, layout.colours, Text(text.subject), body);
  CopyBytes(old, layout.keptFrom, file.status.length - layout.keptFrom, replacement);
  CloseFile(old);
  commit.Finish(bulletin);
}

// Stops the tool when article `number` is not one box.
void RefuseUnboxed(std::size_t number, const BulletinArticle& article) {
  if (!article.recognised) {
    StopAdmin("article " + std::to_string(number) + " is not one box (" + article.problem +
              "): it cannot be edited" + kUnchanged);
  }
}

// The article `word` names on `board`, read whole; one that is not one box
// stops the tool.
BulletinArticle ArticleNamed(const Board& board, const std::string& word, std::size_t& number) {
  number = FindArticle(board, word, kUnchanged);
  BulletinArticle found;
  ReadIndexed(
      board, ArticleReader::Keep::Text,
      [&](std::size_t other, const IndexEntry&) { return other == number; },
      [&](std::size_t, const IndexEntry&, const BulletinArticle& article) { found = article; });
  RefuseUnboxed(number, found);
  return found;
}

// The board and the article that `word` names, read whole. A number where
// both bulletins agree down to it reads them that far only; else the board
// is mapped whole, with its ids.
BulletinArticle ReadNamed(const BoardPlace& place, const std::string& word, Board& board,
                          std::size_t& number) {
  std::vector<BulletinArticle> details;
  if (word[0] != '@') {
    number = std::stoul(word);
    if (number > 0 &&
        ReadBoardHead(place, number, board, {number}, details, ArticleReader::Keep::Text)) {
      RefuseUnboxed(number, details[0]);
      return details[0];
    }
  }
  board = ReadBoard(place, ArticleReader::Keep::Ids);  // ids: it is found again by its own
  return ArticleNamed(board, word, number);
}

std::string Described(std::size_t number, const std::string& id, const BoxFields& box) {
  std::string text =
      "article " + std::to_string(number) + " (@" + id + "), \"" + ShownText(box.subject) + "\"";
  if (!box.poster.empty()) text += " by " + ShownText(box.poster);
  if (!box.date.empty()) text += " on " + box.date;
  return text;
}

// True when both bulletins stand as they did when `board` was mapped:
// there, with the same length and time of change, or missing alike.
bool StandsAsMapped(const BulletinFile& file) {
  FileStatus now;
  if (CurrentFileServices().Status(file.name, now) != FileFault::None) return false;
  return now.kind == file.status.kind && now.length == file.status.length &&
         now.modified == file.status.modified;
}

// The id of the article at `index` of the bulletin `name` as it stands,
// read as far as that article; empty where it holds no such article.
std::string IdNowAt(const std::string& name, std::size_t index) {
  ArticleReader reader(name, ArticleReader::Keep::Ids);
  BulletinArticle article;
  for (std::size_t at = 0; at <= index; ++at) {
    if (!reader.Next(article)) return "";
  }
  return ArticleId(article.text);
}

// Replaces the article under the lock, once it stands as it did when it
// was read: where either bulletin changed since `read` was mapped, the
// board is mapped again and the article found again by its id, its number
// as it stands now; else the map in hand serves.
std::string CommitEdit(const BoardPlace& place, const Board& read, std::size_t readNumber,
                       const BulletinArticle& readArticle, const EditedText& text) {
  const std::string id = ArticleId(readArticle.text);
  BulletinCommit commit(place);
  Board again;
  std::size_t number = readNumber;
  BulletinArticle article = readArticle;
  const bool unchanged = StandsAsMapped(read.ansi) && StandsAsMapped(read.ascii);
  if (!unchanged) {
    again = ReadBoard(place, ArticleReader::Keep::Ids);
    article = ArticleNamed(again, "@" + id, number);
  }
  const Board& board = unchanged ? read : again;
  const IndexEntry& entry = board.index[number - 1];
  const bool posted = !article.box.poster.empty();
  const std::size_t rows = article.box.bodyLines;
  // The layouts are read before either bulletin is written.
  std::optional<BoxLayout> ansi, ascii;
  if (entry.ansi) ansi = LayoutOf(board.ansi, *entry.ansi, rows, posted, true);
  if (entry.ascii) ascii = LayoutOf(board.ascii, *entry.ascii, rows, posted, false);
  if (ansi) ReplaceArticle(commit, Bulletin::Ansi, board.ansi, *entry.ansi, *ansi, text);
  if (ascii) ReplaceArticle(commit, Bulletin::Ascii, board.ascii, *entry.ascii, *ascii, text);
  commit.Commit();
  std::string done = "edited " + Described(number, id, article.box) + " in " +
                     HoldersOf(board, entry) + ": now \"" + ShownText(text.subject) + "\", " +
                     std::to_string(text.body.size()) +
                     (text.body.size() == 1 ? " line" : " lines");
  // The id is drawn from the article's text, so new text gives a new one:
  // the new bulletin is read as far as the article.
  const std::string now =
      entry.ansi ? IdNowAt(board.ansi.name, *entry.ansi) : IdNowAt(board.ascii.name, *entry.ascii);
  if (!now.empty() && now != id) {
    done += "; its id is now @" + now + " (@" + id + " names no article now)";
  }
  return done + "\n";
}

}  // namespace

int RunEditCommand(const BoardPlace& place, const std::vector<std::string>& words, bool dryRun) {
  std::string word, from;
  bool fromGiven = false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (words[at] == "--from" && at + 1 < words.size()) {
      from = words[++at];
      fromGiven = true;
    } else if (word.empty() && !words[at].starts_with("-")) {
      word = words[at];
    } else {
      StopAdminUsage("edit: unexpected " + words[at]);
    }
  }
  if (word.empty()) StopAdminUsage("edit: which article? (edit N or edit @ID [--from FILE])");
  CheckArticleWord(word);
  Board board;
  std::size_t number = 0;
  const BulletinArticle article = ReadNamed(place, word, board, number);
  const std::string id = ArticleId(article.text);
  const EditedText old{article.box.subject, article.box.body};
  const std::string edited = fromGiven ? ReadTextFile(from) : EditInEditor(TextToEdit(old));
  const EditedText text = ParseEdited(edited);
  if (text == old) {
    Print(Printable(Described(number, id, article.box) + " is unchanged" + kUnchanged + "\n"));
    return 0;
  }
  if (dryRun) {
    Print(Printable("would edit " + Described(number, id, article.box) + " in " +
                    HoldersOf(board, board.index[number - 1]) + " (dry run: nothing changed); " +
                    "its new text:\n\n" + TextToEdit(text)));
    return 0;
  }
  // A stop asked for while the editor ran, or since, ends the tool before
  // the commit, which would hold it up to the lock's wait.
  if (HostStopRequested()) StopAdmin("stopped before the edit was taken" + kUnchanged);
  const std::string done = Printable(CommitEdit(place, board, number, article, text));
  Print(done);
  LogToldLine(done.substr(0, done.size() - 1));
  RefreshWebAfterChange(place);
  return 0;
}

}  // namespace corvanto