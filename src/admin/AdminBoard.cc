#include "admin/AdminBoard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Files.h"
#include "textio/Cp437.h"
#include "textio/StopRun.h"

namespace corvanto {
namespace {

constexpr std::size_t kReadBlock = 1 << 16;

[[noreturn]] void StopOnFault(const std::string& name, FileFault fault) {
  StopAdmin(name + ": " + FileFaultMessage(fault));
}

// False when `name` is missing; stops the tool when it cannot be read whole.
bool ReadWhole(const std::string& name, std::string& bytes) {
  FileServices& files = CurrentFileServices();
  FileStatus status;
  if (const FileFault fault = files.Status(name, status); fault != FileFault::None) {
    StopOnFault(name, fault);
  }
  if (status.kind == EntryKind::Missing) return false;
  if (status.kind != EntryKind::File) StopAdmin(name + ": not a file");
  FileHandle handle;
  if (const FileFault fault = files.Open(name, FileMode::Read, handle); fault != FileFault::None) {
    StopOnFault(name, fault);
  }
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(status.length) + kReadBlock);
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kReadBlock);
    std::size_t got = 0;
    const FileFault fault = files.Read(handle, bytes.data() + had, kReadBlock, got);
    bytes.resize(had + got);
    if (fault != FileFault::None) {
      (void)files.Close(handle);
      StopOnFault(name, fault);
    }
    if (got == 0) break;
  }
  if (const FileFault fault = files.Close(handle); fault != FileFault::None) {
    StopOnFault(name, fault);
  }
  return true;
}

void ReadBulletin(const std::string& name, BulletinFile& file) {
  file.name = name;
  file.present = ReadWhole(name, file.bytes);
  if (file.present) file.articles = ReadArticles(file.bytes);
}

}  // namespace

const BulletinArticle& Board::ArticleOf(const IndexEntry& entry) const {
  return entry.ansi ? ansi.articles.articles[*entry.ansi] : ascii.articles.articles[*entry.ascii];
}

std::string ArticleId(const BulletinArticle& article) {
  std::uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
  for (const char byte : article.key) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3u;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
  return text;
}

void CheckArticleWord(const std::string& word, const std::string& unchanged) {
  const bool isId =
      word.size() == 9 && word[0] == '@' && std::all_of(word.begin() + 1, word.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      });
  const bool isNumber =
      !word.empty() && word.size() <= 9 &&
      std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!isId && !isNumber) {
    StopAdmin("not an article number or @id: " + word + unchanged);
  }
}

std::size_t FindArticle(const Board& board, const std::string& word, const std::string& unchanged) {
  CheckArticleWord(word, unchanged);
  const std::size_t count = board.index.size();
  const std::string held = std::to_string(count) + (count == 1 ? " article" : " articles");
  if (word[0] != '@') {
    const std::size_t number = std::stoul(word);
    if (number < 1 || number > count) {
      StopAdmin("no article " + word + ": the bulletins hold " + held + unchanged);
    }
    return number;
  }
  const std::string id = LowerCase(Text(word.substr(1))).bytes();
  std::size_t found = 0, matches = 0;
  for (std::size_t number = 1; number <= count; ++number) {
    if (ArticleId(board.ArticleOf(board.index[number - 1])) != id) continue;
    found = number;
    ++matches;
  }
  if (matches == 0) StopAdmin("no article " + word + " in the bulletins" + unchanged);
  if (matches > 1) {
    StopAdmin(word + " names " + std::to_string(matches) +
              " copies of one article: give its number instead" + unchanged);
  }
  return found;
}

Board ReadBoard(const BulletinNames& place) {
  Board board;
  ReadBulletin(place.ansi.bytes(), board.ansi);
  ReadBulletin(place.ascii.bytes(), board.ascii);
  if (!board.ansi.present && !board.ascii.present) {
    StopAdmin("no bulletins: neither " + place.ansi.bytes() + " nor " + place.ascii.bytes() +
              " exists");
  }
  board.index = IndexArticles(board.ansi.articles, board.ascii.articles);
  return board;
}

std::string ReadBulletinBytes(const std::string& name) {
  std::string bytes;
  if (!ReadWhole(name, bytes)) StopAdmin(name + ": no such bulletin");
  return bytes;
}

namespace {

// The tool's own report; the process then ends with status 1.
void ReportStop(const Text& message, StopPlace /*place*/) {
  std::fflush(stdout);
  const std::string line = "corvanto-admin: " + Printable(message.bytes()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void UseAdminStop() { SetStopReport(&ReportStop); }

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
  for (const char byte : cp437) AppendUtf8(out, Cp437Glyph(static_cast<unsigned char>(byte)));
  return out;
}

}  // namespace corvanto
