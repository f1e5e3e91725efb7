#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/ArticleIndex.h"
#include "bulletin/BulletinArticles.h"
#include "bulletin/BulletinNames.h"
#include "platform/Files.h"

namespace corvanto {

/// The board the tool works on: the names of its files, and how the tool's
/// messages show them (the textfiles directory as the sysop gave it, where
/// the names hold it upper-cased, as the door does).
struct BoardPlace : BulletinNames {
  std::string heldTextfiles;   // the textfiles directory as the names hold it
  std::string givenTextfiles;  // as the sysop gave it, ending with a separator

  /// The DOS name `name` of a file of the board as the tool's messages
  /// show it: the textfiles directory as the sysop gave it, this system's
  /// separators, each existing part as the disk spells it.
  std::string Shown(const std::string& name) const;
};

/// The board `names`, whose textfiles directory the sysop gave as `given`
/// and the names hold as `held` (upper-cased, with its final "\").
BoardPlace PlaceOf(const BulletinNames& names, const std::string& held, const std::string& given);

/// One bulletin file as mapped.
struct BulletinFile {
  std::string name;
  std::string shown;  // the name as the tool's messages show it
  bool present = false;
  FileStatus status;  // its length and time of change when it was mapped
  BulletinMap map;
};

/// Both bulletins of a board, mapped, with their articles in one list.
struct Board {
  BulletinFile ansi;
  BulletinFile ascii;
  std::vector<IndexEntry> index;

  /// The article that stands for entry `entry` (the ANSI one where both hold it).
  const ArticleMark& MarkOf(const IndexEntry& entry) const;
  /// The bulletin of that article.
  const BulletinFile& FileOf(const IndexEntry& entry) const;
};

/// The bulletins that hold the article of `entry`, as messages name them:
/// both ("A and B") or the one.
std::string HoldersOf(const Board& board, const IndexEntry& entry);

/// The 1-based number of the article that `word` names: its number in the
/// list, or "@" and its id (the board mapped with Ids). Stops the tool when there is no such
/// article or the id names more than one; `unchanged` is added to the message.
std::size_t FindArticle(const Board& board, const std::string& word, const std::string& unchanged);

/// Stops the tool (a usage error) unless `word` has the form of an article
/// number or "@" id.
void CheckArticleWord(const std::string& word);

/// Maps both bulletins, keeping Marks (Ids to find articles by their id;
/// only Ends, which pair the articles, tell nothing of their layout). One of them may be missing;
/// both missing, a missing directory, a directory or device in a bulletin's
/// place, or a read that fails stops the tool with the reason.
Board ReadBoard(const BoardPlace& place, ArticleReader::Keep keep = ArticleReader::Keep::Marks);

/// The board as far as its first `count` articles, keeping Ends, when both
/// bulletins are there and hold those alike and in the same order: the
/// index then begins with them whatever follows. False otherwise. The
/// articles numbered `detailed` are read with their fields into `details`,
/// in the order of their numbers (as `detailKeep` says).
bool ReadBoardHead(const BoardPlace& place, std::size_t count, Board& board,
                   const std::set<std::size_t>& detailed, std::vector<BulletinArticle>& details,
                   ArticleReader::Keep detailKeep = ArticleReader::Keep::Fields);

/// Maps the bulletin `name` when it is there (a missing one has no articles).
BulletinFile MapBulletinFile(const BoardPlace& place, const std::string& name,
                             ArticleReader::Keep keep = ArticleReader::Keep::Marks);

/// Reads again, in the order of the board's index, the articles for whose
/// number and entry `wanted` is true, each whole as `keep` says, and hands
/// each to `visit` (the ANSI copy where both bulletins hold it). Stops the
/// tool when a bulletin no longer holds what it held when it was mapped.
using WantedEntry = std::function<bool(std::size_t number, const IndexEntry& entry)>;
using EntryVisit = std::function<void(std::size_t number, const IndexEntry& entry,
                                      const BulletinArticle& article)>;
void ReadIndexed(const Board& board, ArticleReader::Keep keep, const WantedEntry& wanted,
                 const EntryVisit& visit);

/// The same for one bulletin: its articles for whose 0-based index `wanted`
/// is true, in its own order.
void ReadPicked(const BulletinFile& file, ArticleReader::Keep keep,
                const std::function<bool(std::size_t index)>& wanted,
                const std::function<void(std::size_t index, const BulletinArticle&)>& visit);

/// Reads one bulletin whole; a missing one stops the tool.
std::string ReadBulletinBytes(const BoardPlace& place, const std::string& name);

/// Writes `text` on standard output as it is.
void Print(std::string_view text);

/// The tool's failure stop: abandons a commit in hand and lets the lock go,
/// then, once UseAdminStop has been called, writes "corvanto-admin: " and
/// `message` on standard error and ends with status 1.
[[noreturn]] void StopAdmin(const std::string& message);
/// The tool's stop for a command line it does not take: StopAdmin's report
/// with a pointer to --help, and status 2.
[[noreturn]] void StopAdminUsage(const std::string& message);
/// Stops the tool before a change when the prefix of `place` holds ? or *:
/// where names are matched it could stand for other boards' files.
void RefuseWildcards(const BoardPlace& place);
/// Makes every failure stop, the door's file operations' too, report as the
/// tool does, with reasons in the system's words, and a wait for another
/// run's lock told on standard error; the program's main calls it first.
void UseAdminStop();

/// Text of a CP437 bulletin for a terminal of today: UTF-8, each control
/// byte shown as its PC glyph, so nothing reaches the terminal raw.
std::string ShownText(const std::string& cp437);
/// A message of the tool's own (file names as given, CP437 parts already
/// shown as text) with its control bytes but LF shown as their PC glyphs.
std::string Printable(const std::string& message);

}  // namespace corvanto
