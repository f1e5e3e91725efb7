#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "admin/ArticleIndex.h"
#include "admin/BulletinArticles.h"
#include "bulletin/BulletinNames.h"

namespace corvanto {

/// One bulletin file as read.
struct BulletinFile {
  std::string name;
  bool present = false;
  std::string bytes;
  BulletinArticles articles;
};

/// Both bulletins of a board, taken apart, with their articles in one list.
struct Board {
  BulletinFile ansi;
  BulletinFile ascii;
  std::vector<IndexEntry> index;

  /// The article that stands for entry `entry` (the ANSI one where both hold it).
  const BulletinArticle& ArticleOf(const IndexEntry& entry) const;
};

/// A short name of an article that stays while others come and go: eight
/// hex digits of a hash of its text without escape sequences, the same in
/// both bulletins. Two copies of one article share it.
std::string ArticleId(const BulletinArticle& article);

/// The 1-based number of the article that `word` names: its number in the
/// list, or "@" and its id. Stops the tool when there is no such article or
/// the id names more than one; `unchanged` is added to the message.
std::size_t FindArticle(const Board& board, const std::string& word, const std::string& unchanged);

/// Stops the tool unless `word` has the form of an article number or "@" id.
void CheckArticleWord(const std::string& word, const std::string& unchanged);

/// Reads both bulletins whole. One of them may be missing; both missing, a
/// missing directory, a directory or device in a bulletin's place, or a read
/// that fails stops the tool with the reason.
Board ReadBoard(const BulletinNames& place);

/// Reads one bulletin whole; a missing one stops the tool.
std::string ReadBulletinBytes(const std::string& name);

/// The tool's failure stop: abandons a commit in hand and lets the lock go,
/// then, once UseAdminStop has been called, writes "corvanto-admin: " and
/// `message` on standard error and ends with status 1.
[[noreturn]] void StopAdmin(const std::string& message);
/// Makes every failure stop, the door's file operations' too, report as the
/// tool does; the program's main calls it first.
void UseAdminStop();

/// Text of a CP437 bulletin for a terminal of today: UTF-8, each control
/// byte shown as its PC glyph, so nothing reaches the terminal raw.
std::string ShownText(const std::string& cp437);
/// A message of the tool's own (file names as given, CP437 parts already
/// shown as text) with its control bytes but LF shown as their PC glyphs.
std::string Printable(const std::string& message);

}  // namespace corvanto
