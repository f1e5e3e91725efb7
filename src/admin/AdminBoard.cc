#include "admin/AdminBoard.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Files.h"
#include "textio/StopRun.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

constexpr std::size_t kReadBlock = 1 << 16;

std::string UpperCased(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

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

BoardPlace MakeBoardPlace(const std::string& textfilesDir, const std::string& filePrefix) {
  BoardPlace place;
  place.textfilesDir = UpperCased(textfilesDir);
  // Only a backslash ends a directory, as for the door; an empty one is the root.
  if (place.textfilesDir.empty() || place.textfilesDir.back() != '\\') place.textfilesDir += '\\';
  std::string prefix = UpperCased(filePrefix);
  const std::size_t first = prefix.find_first_not_of(' ');
  const std::size_t last = prefix.find_last_not_of(' ');
  place.filePrefix = first == std::string::npos ? "" : prefix.substr(first, last - first + 1);
  return place;
}

const BulletinArticle& Board::ArticleOf(const IndexEntry& entry) const {
  return entry.ansi ? ansi.articles.articles[*entry.ansi] : ascii.articles.articles[*entry.ascii];
}

Board ReadBoard(const BoardPlace& place) {
  Board board;
  ReadBulletin(place.AnsiName(), board.ansi);
  ReadBulletin(place.AsciiName(), board.ascii);
  if (!board.ansi.present && !board.ascii.present) {
    StopAdmin("no bulletins: neither " + place.AnsiName() + " nor " + place.AsciiName() +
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

[[noreturn]] void ReportStop(const Text& message) {
  std::fflush(stdout);
  const std::string line = "corvanto-admin: " + Printable(message.bytes()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::exit(1);
}

void InterceptStop(const Text& message) { ReportStop(message); }

}  // namespace

void UseAdminStop() { UseStopInterceptor(&InterceptStop); }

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
