/*
 * Finds a board's two bulletins, maps where their articles stand and reads chosen articles again
 * for the commands. PlaceOf settles the names first; ReadBoard or ReadBoardHead then fills a
 * Board, whose index pairs the ANSI and ASCII copies, and ReadIndexed or ReadPicked goes through
 * the files a second time, comparing what it reads with that map. A file fault does not come back
 * to the caller but ends the run through StopAdmin, so UseAdminStop has to be called before the
 * first stop for the report to take the tool's form.
 */
#include "admin/AdminBoard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bulletin/BulletinCommit.h"
#include "platform/DosNames.h"
#include "platform/Files.h"
#include "textio/Cp437.h"
#include "textio/RunLog.h"
#include "textio/StopRun.h"

namespace corvanto {
namespace {

// 65536 bytes: the size asked of each read in ReadWhole and the spare room it reserves beyond the
// file's length.
constexpr std::size_t kReadBlock = 1 << 16;

[[noreturn]] void StopOnFault(const BoardPlace& place, const std::string& name, FileFault fault) {
  StopAdmin(place.Shown(name) + ": " + FaultReason(fault));
}

// The status of `name`: a file, or missing; anything else stops the tool.
FileStatus ProbeBulletin(const BoardPlace& place, const std::string& name) {
  FileStatus status;
  // A missing file arrives as a kind in the status, not as a fault, so callers can decide whether
  // its absence matters.
  if (const FileFault fault = CurrentFileServices().Status(name, status);
      fault != FileFault::None) {
    StopOnFault(place, name, fault);
  }
  if (status.kind != EntryKind::Missing && status.kind != EntryKind::File) {
    StopAdmin(place.Shown(name) + ": not a file");
  }
  return status;
}

// False when `name` is missing; stops the tool when it cannot be read whole.
bool ReadWhole(const BoardPlace& place, const std::string& name, std::string& bytes) {
  const FileStatus status = ProbeBulletin(place, name);
  if (status.kind == EntryKind::Missing) return false;
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  if (const FileFault fault = files.Open(name, FileMode::Read, handle); fault != FileFault::None) {
    StopOnFault(place, name, fault);
  }
  bytes.clear();
  // The spare block leaves room for the last read, which finds nothing. A file of 100000 bytes
  // reserves 165536: full reads bring the size to 65536 and then 100000, and the third asks for
  // 165536 without moving the buffer.
  bytes.reserve(static_cast<std::size_t>(status.length) + kReadBlock);
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kReadBlock);
    std::size_t got = 0;
    const FileFault fault = files.Read(handle, bytes.data() + had, kReadBlock, got);
    // Cut back to what arrived before anything else looks at the buffer, so a short read leaves no
    // filler bytes in it. A short read is not taken as the end; a read of zero bytes is.
    bytes.resize(had + got);
    if (fault != FileFault::None) {
      (void)files.Close(handle);
      // This call does not return, so the handle has to be closed before it.
      StopOnFault(place, name, fault);
    }
    if (got == 0) break;
  }
  if (const FileFault fault = files.Close(handle); fault != FileFault::None) {
    StopOnFault(place, name, fault);
  }
  return true;
}

[[noreturn]] void StopChanged(const BulletinFile& file) {
  StopAdmin(file.shown + " changed while it was read: run the command again");
}

// Reads or goes past article `index` of `file` with `reader`: read whole
// when `read`, into `article`. Stops the tool when it is not the article
// that the map holds there.
void ReadMapped(const BulletinFile& file, ArticleReader& reader, std::size_t index, bool read,
                BulletinArticle& article) {
  if (!read) {
    // A skipped article is checked for being there, not for its content, and `article` keeps what
    // it held.
    if (!reader.Skip()) StopChanged(file);
    return;
  }
  // Next comes first because it fills the fields compared after it. The end is compared beside the
  // check value, so an article with the same text at another place counts as a change too.
  if (!reader.Next(article) || article.text.check != file.map.articles[index].text.check ||
      article.end != file.map.articles[index].end) {
    StopChanged(file);
  }
}

}  // namespace

const ArticleMark& Board::MarkOf(const IndexEntry& entry) const {
  // At least one of the two positions must be set: without an ANSI one the ASCII one is used
  // unasked. The reference points into this board and lives no longer than its map.
  return entry.ansi ? ansi.map.articles[*entry.ansi] : ascii.map.articles[*entry.ascii];
}

const BulletinFile& Board::FileOf(const IndexEntry& entry) const {
  return entry.ansi ? ansi : ascii;
}

std::string HoldersOf(const Board& board, const IndexEntry& entry) {
  if (entry.ansi && entry.ascii) return board.ansi.shown + " and " + board.ascii.shown;
  return entry.ansi ? board.ansi.shown : board.ascii.shown;
}

void CheckArticleWord(const std::string& word) {
  // "@" and exactly eight hex digits in either case: "@1a2B3c4d" passes, "@1a2b" does not.
  const bool isId =
      word.size() == 9 && word[0] == '@' && std::all_of(word.begin() + 1, word.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      });
  // At most nine digits, so the largest is 999999999 and std::stoul in FindArticle cannot
  // overflow. "0" passes here and is refused there, where the count is known; "007" means article
  // 7.
  const bool isNumber =
      !word.empty() && word.size() <= 9 &&
      std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!isId && !isNumber) {
    StopAdminUsage("not an article number or @id: " + word);
  }
}

std::size_t FindArticle(const Board& board, const std::string& word, const std::string& unchanged) {
  CheckArticleWord(word);
  const std::size_t count = board.index.size();
  const std::string held = std::to_string(count) + (count == 1 ? " article" : " articles");
  if (word[0] != '@') {
    const std::size_t number = std::stoul(word);
    if (number < 1 || number > count) {
      StopAdmin("no article " + word + ": the bulletins hold " + held + unchanged);
    }
    return number;
  }
  // Put in lower case to be compared with what ArticleId gives, so the sysop may type the id in
  // either case.
  const std::string id = LowerCase(Text(word.substr(1))).bytes();
  std::size_t found = 0, matches = 0;
  for (std::size_t number = 1; number <= count; ++number) {
    // The scan goes on after a match, since the number of copies decides below between an answer
    // and a stop.
    if (ArticleId(board.MarkOf(board.index[number - 1]).text) != id) continue;
    found = number;
    ++matches;
  }
  if (matches == 0) {
    StopAdmin("no article " + word + " in the bulletins (an edit gives an article a new id: " +
              "list shows the ids as they stand)" + unchanged);
  }
  if (matches > 1) {
    StopAdmin(word + " names " + std::to_string(matches) +
              " copies of one article: give its number instead" + unchanged);
  }
  return found;
}

BulletinFile MapBulletinFile(const BoardPlace& place, const std::string& name,
                             ArticleReader::Keep keep) {
  BulletinFile file;
  file.name = name;
  file.shown = place.Shown(name);
  // The status is taken before the mapping, so its length and time are those from before the
  // articles were read.
  file.status = ProbeBulletin(place, name);
  file.present = file.status.kind == EntryKind::File;
  if (file.present) file.map = MapBulletin(name, keep);
  return file;
}

Board ReadBoard(const BoardPlace& place, ArticleReader::Keep keep) {
  Board board;
  board.ansi = MapBulletinFile(place, place.ansi.bytes(), keep);
  board.ascii = MapBulletinFile(place, place.ascii.bytes(), keep);
  if (!board.ansi.present && !board.ascii.present) {
    StopAdmin("no bulletins: neither " + board.ansi.shown + " nor " + board.ascii.shown +
              " exists");
  }
  // With one bulletin missing its map is empty, and the index is built from the other alone.
  board.index = IndexArticles(board.ansi.map, board.ascii.map);
  return board;
}

bool ReadBoardHead(const BoardPlace& place, std::size_t count, Board& board,
                   const std::set<std::size_t>& detailed, std::vector<BulletinArticle>& details,
                   ArticleReader::Keep detailKeep) {
  board = Board{};
  // Pointers to the members of the caller's board, so the loop fills that board in place.
  BulletinFile* const files[] = {&board.ansi, &board.ascii};
  for (BulletinFile* file : files) {
    file->name = file == &board.ansi ? place.ansi.bytes() : place.ascii.bytes();
    file->shown = place.Shown(file->name);
    file->status = ProbeBulletin(place, file->name);
    file->present = file->status.kind == EntryKind::File;
    if (!file->present) return false;
  }
  // The two readers go forward in step, one article each per turn. That suffices because this
  // function accepts just a board whose first articles stand alike in both bulletins.
  ArticleReader ansi(board.ansi.name, ArticleReader::Keep::Ends);
  ArticleReader ascii(board.ascii.name, ArticleReader::Keep::Ends);
  board.ansi.map.headerEnd = ansi.headerEnd();
  board.ascii.map.headerEnd = ascii.headerEnd();
  BulletinArticle left, right;
  for (std::size_t index = 0; index < count; ++index) {
    // `detailed` holds 1-based numbers, the loop counts from 0: article 1 is index 0.
    const bool wanted = detailed.contains(index + 1);
    // Fields are asked of the ANSI reader alone, as `details` takes that copy. A bulletin that
    // ends before `count` articles and a pair whose check values differ both lead to false.
    if (!ansi.Next(left, wanted ? detailKeep : ArticleReader::Keep::Ends) || !ascii.Next(right) ||
        left.text.check != right.text.check) {
      board = Board{};  // what was read goes before the whole board is
      details.clear();
      return false;
    }
    if (wanted) details.push_back(left);
    board.ansi.map.articles.push_back({left.end, left.text, false});
    board.ascii.map.articles.push_back({right.end, right.text, false});
    // Both copies stand at the same position here, so article 3 gets the entry {2, 2}.
    board.index.push_back({index, index});
  }
  return true;
}

void ReadIndexed(const Board& board, ArticleReader::Keep keep, const WantedEntry& wanted,
                 const EntryVisit& visit) {
  // Each bulletin is read up to the last article that is read from it (the
  // ANSI copy where both hold it), and not at all when none is.
  std::size_t lastAnsi = 0, lastAscii = 0;  // 1-based numbers; 0: none
  // `wanted` is asked here and again in the reading loop, so it must give the same answer both
  // times for a number.
  for (std::size_t number = 1; number <= board.index.size(); ++number) {
    const IndexEntry& entry = board.index[number - 1];
    if (!wanted(number, entry)) continue;
    (entry.ansi ? lastAnsi : lastAscii) = number;
  }
  std::optional<ArticleReader> ansi, ascii;
  if (lastAnsi > 0) ansi.emplace(board.ansi.name, keep);
  if (lastAscii > 0) ascii.emplace(board.ascii.name, keep);
  BulletinArticle article;
  // For example, with article 1 in both, 2 in ANSI only and 3 in ASCII only, wanting 2 and 3 gives
  // lastAnsi 2 and lastAscii 3: both readers skip article 1, then each reads its own.
  for (std::size_t number = 1; number <= std::max(lastAnsi, lastAscii); ++number) {
    const IndexEntry& entry = board.index[number - 1];
    const bool read = wanted(number, entry);
    // An unwanted article still has to be passed, because the reader goes forward one at a time
    // and would otherwise compare the next one with the wrong mark.
    if (entry.ansi && number <= lastAnsi) {
      ReadMapped(board.ansi, *ansi, *entry.ansi, read, article);
    }
    if (entry.ascii && number <= lastAscii) {
      // Where both hold the article the ASCII copy is skipped even when wanted, so `article` still
      // holds the ANSI copy when `visit` gets it.
      ReadMapped(board.ascii, *ascii, *entry.ascii, read && !entry.ansi, article);
    }
    // The same `article` serves each turn, so a visitor copies what it wants to keep.
    if (read) visit(number, entry, article);
  }
}

void ReadPicked(const BulletinFile& file, ArticleReader::Keep keep,
                const std::function<bool(std::size_t index)>& wanted,
                const std::function<void(std::size_t index, const BulletinArticle&)>& visit) {
  // Looks from the end for the last wanted article, to stop reading there: of five articles with
  // index 1 alone wanted, `last` falls from 5 to 2 and indexes 0 and 1 are gone through. With none
  // wanted the file is not opened.
  std::size_t last = file.map.articles.size();
  while (last > 0 && !wanted(last - 1)) --last;
  if (last == 0) return;
  ArticleReader reader(file.name, keep);
  BulletinArticle article;
  for (std::size_t index = 0; index < last; ++index) {
    const bool read = wanted(index);
    ReadMapped(file, reader, index, read, article);
    if (read) visit(index, article);
  }
}

// Written by length, so NUL and % bytes pass as they are. The result is not looked at here;
// RunAdmin asks ferror once at the end.
void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string ReadBulletinBytes(const BoardPlace& place, const std::string& name) {
  std::string bytes;
  if (!ReadWhole(place, name, bytes)) StopAdmin(place.Shown(name) + ": no such bulletin");
  return bytes;
}

namespace {

// The tool's own report: its own message, or for a stop in the door's
// file work the log line's account (the file, the system's reason, the
// door's message beside it); the process then ends with status 1.
void ReportStop(const Text& message, StopPlace place, const std::string& account) {
  // Standard output goes out first, so that on a shared terminal the message follows what was
  // printed before it.
  std::fflush(stdout);
  const bool own = place == StopPlace::AdminCommand || place == StopPlace::UsageError;
  const std::string line = "corvanto-admin: " + Printable(own ? message.bytes() : account) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// A wait for another run's lock, told where the sysop looks.
void TellLockWait(const std::string& notice) {
  std::fflush(stdout);
  const std::string line = "corvanto-admin: " + Printable(notice) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  LogToldLine(notice);
}

}  // namespace

void UseAdminStop() {
  // The sysop reads the tool's messages: reasons in the system's words.
  UseFaultWording(FaultWording::Plain);
  SetStopReport(&ReportStop);
  SetLockWaitNotice(&TellLockWait);
}

void StopAdminUsage(const std::string& message) {
  const std::string line = message + " (corvanto-admin --help shows the commands)";
  // Cut to what a Text may hold before one is made of it; UsageError as the place is what tells
  // this stop from StopAdmin's.
  StopRun(Text(line.substr(0, Text::kMaxLength)), StopPlace::UsageError);
}

void RefuseWildcards(const BoardPlace& place) {
  const std::string& stem = place.stem.bytes();
  // The part after the directory alone is looked at; the directory is left off.
  const std::string prefix = stem.substr(DirectoryPart(stem).size());
  if (HasDosWildcard(prefix)) {
    StopAdmin("the prefix " + prefix +
              " holds a wildcard (? or *) and could name other boards' files: nothing changed");
  }
}

BoardPlace PlaceOf(const BulletinNames& names, const std::string& held, const std::string& given) {
  ShowDirectoryAs(given);  // the log lines of the door's own file work too
  BoardPlace place;
  // Copies just the BulletinNames part; the two directory fields are set after it.
  static_cast<BulletinNames&>(place) = names;
  place.heldTextfiles = held;
  // An empty `given` falls back on `held`. One of them must hold something, since back() below
  // needs a character.
  place.givenTextfiles = given.empty() ? held : given;
  if (place.givenTextfiles.back() != '\\' && place.givenTextfiles.back() != '/') {
    place.givenTextfiles += '/';
  }
  return place;
}

std::string BoardPlace::Shown(const std::string& name) const {
  // The held directory is exchanged for the given one: with "BOARD\" held and "board/" given,
  // "BOARD\NEWS" becomes "board/NEWS" before NativeFileName sees it. A name that does not begin
  // with the held directory goes there unchanged.
  if (!heldTextfiles.empty() && name.starts_with(heldTextfiles)) {
    return NativeFileName(givenTextfiles + name.substr(heldTextfiles.size()));
  }
  return NativeFileName(name);
}

void StopAdmin(const std::string& message) {
  // Through the door's stop, so that a commit in hand is abandoned and the
  // lock let go before the report.
  StopRun(Text(message.substr(0, Text::kMaxLength)), StopPlace::AdminCommand);
}

std::string Printable(const std::string& message) {
  std::string out;
  out.reserve(message.size());
  for (const char byte : message) {
    const auto code = static_cast<unsigned char>(byte);
    // Bytes from 80h up pass unchanged, because such a message already holds UTF-8 and a second
    // conversion would garble it. An escape byte (1Bh) becomes its glyph.
    if ((code < 0x20 && code != '\n') || code == 0x7F) {
      AppendUtf8(out, Cp437Glyph(code));
    } else {
      out += byte;
    }
  }
  return out;
}

std::string ShownText(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Unlike Printable this converts each byte, LF included, so callers pass one line at a time and
  // add the line break themselves.
  for (const char byte : cp437) AppendUtf8(out, Cp437Glyph(static_cast<unsigned char>(byte)));
  return out;
}

}  // namespace corvanto
