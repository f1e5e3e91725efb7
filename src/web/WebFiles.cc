/*
 * Keeps a board's web setting as a small text file of word-and-value lines, and checks or makes
 * the values it holds. ReadWebSetting passes titles and addresses through the two Problem
 * functions, which answer with an empty string for a good value, and fills a missing title or key
 * by itself. WebSettingText writes the form that the reader takes apart.
 */
#include "web/WebFiles.h"

#include <cstdio>
#include <vector>

#include "platform/RandomBits.h"
#include "textio/Utf8.h"
#include "web/NewsFeed.h"

namespace corvanto {
namespace {

constexpr std::string_view kSettingSuffix = ".WEB";
constexpr std::size_t kSettingLimit = 64 * 1024;  // a setting longer than this is not one
// WebTitleProblem's message spells this number out, so change both together.
constexpr std::size_t kTitleLimit = 200;

// Reads the whole small file `name` into `bytes`.
FileFault ReadSmallFile(FileServices& files, const std::string& name, std::string& bytes) {
  FileHandle handle;
  if (const FileFault fault = files.Open(name, FileMode::Read, handle); fault != FileFault::None) {
    return fault;
  }
  // The loop starts another read only while at most kSettingLimit bytes are held, so with one byte
  // more in the block the size asked for never falls to 0. `bytes` must come in empty, as its
  // length counts against the block.
  std::vector<char> block(kSettingLimit + 1);
  std::size_t got = 0;
  FileFault fault = FileFault::None;
  do {
    fault = files.Read(handle, block.data(), block.size() - bytes.size(), got);
    bytes.append(block.data(), got);
  } while (fault == FileFault::None && got > 0 && bytes.size() <= kSettingLimit);
  // The handle is closed after a failed read too, and the read's fault is the one reported.
  const FileFault closed = files.Close(handle);
  return fault != FileFault::None ? fault : closed;
}

}  // namespace

Text WebSettingName(const BulletinNames& names) { return names.stem + Text(kSettingSuffix); }

FileFault ReadWebSetting(FileServices& files, const BulletinNames& names, WebSetting& setting,
                         bool& on) {
  // Set before the first check, so that every early return leaves the web files off.
  on = false;
  setting = WebSetting{};
  const std::string name = WebSettingName(names).bytes();
  FileStatus status;
  if (const FileFault fault = files.Status(name, status); fault != FileFault::None) return fault;
  if (status.kind == EntryKind::Missing) return FileFault::None;
  if (status.kind != EntryKind::File) return FileFault::AccessError;
  std::string bytes;
  if (const FileFault fault = ReadSmallFile(files, name, bytes); fault != FileFault::None) {
    return fault;
  }
  for (std::size_t at = 0; at < bytes.size();) {
    // Either byte ends a line, so CR LF leaves an empty line between the two, which the test for a
    // blank skips.
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string word = line.substr(0, blank);
    // Split at the first blank only: "title My Board" gives "My Board". Unknown words are ignored,
    // and a repeated word takes its last accepted value.
    const std::string value = line.substr(blank + 1);
    if (word == "directory") setting.directory = value;
    if (word == "title" && WebTitleProblem(value).empty()) setting.title = value;
    if (word == "base" && BaseUrlProblem(value).empty()) setting.baseUrl = DirectoryUrl(value);
    if (word == "key") setting.key = value;
  }
  if (setting.directory.empty()) return FileFault::None;  // not a setting: off
  // File names are appended straight to the directory, so it must end with a separator.
  const char last = setting.directory.back();
  if (last != '/' && last != '\\') setting.directory += '/';
  // The title is settled before the key, which may be made from it.
  if (setting.title.empty()) setting.title = DefaultBoardTitle(names);
  if (setting.key.empty()) setting.key = KeyFromTitle(setting.title);
  on = true;
  return FileFault::None;
}

// The page state keeps a hash of this text, so changing its wording or order makes each board's
// next refresh a whole one. Values go out unescaped and must hold no line break.
std::string WebSettingText(const WebSetting& setting) {
  std::string text = "directory " + setting.directory + "\r\n";
  text += "title " + setting.title + "\r\n";
  if (!setting.baseUrl.empty()) text += "base " + setting.baseUrl + "\r\n";
  text += "key " + setting.key + "\r\n";
  return text;
}

std::string DefaultBoardTitle(const BulletinNames& names) {
  const std::string& stem = names.stem.bytes();
  std::string prefix = stem.substr(DirectoryPart(stem).size());
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    const char c = prefix[index];
    // Only ASCII capitals after the first character are lowered: "NEWS" becomes "News".
    if (index > 0 && c >= 'A' && c <= 'Z') prefix[index] = static_cast<char>(c - 'A' + 'a');
  }
  if (!WebTitleProblem(prefix).empty()) prefix = "News";
  std::string directory = ShownFileName(WhereOf(DirectoryPart(stem)));
  // With a separator left at the end, the search below would find an empty last name.
  while (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) {
    directory.pop_back();
  }
  // The colon counts as well: "C:" leaves nothing, and the title is then the prefix alone.
  const std::size_t slash = directory.find_last_of("/\\:");
  if (slash != std::string::npos) directory = directory.substr(slash + 1);
  if (directory.empty() || !WebTitleProblem(directory).empty()) return prefix;
  return prefix + " - " + directory;
}

std::string WebTitleProblem(std::string_view title) {
  if (title.empty()) return "the title is empty";
  if (title.size() > kTitleLimit) return "the title is longer than 200 bytes";
  for (std::size_t at = 0; at < title.size();) {
    const Utf8Read read = ReadUtf8(title.substr(at));
    if (read.start != Utf8Start::Character) return "the title is not UTF-8 text";
    const char32_t code = read.code;
    // Tested on the decoded character, since bytes 0x80 to 0x9F also occur inside ordinary UTF-8
    // sequences.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return "the title holds a control character";
    at += read.length;
  }
  return "";
}

std::string BaseUrlProblem(std::string_view url) {
  const std::string_view scheme = url.starts_with("https://")  ? "https://"
                                  : url.starts_with("http://") ? "http://"
                                                               : "";
  if (scheme.empty()) return "the address must start with http:// or https://";
  if (url.size() > 2000) return "the address is longer than 2000 bytes";
  const std::string_view rest = url.substr(scheme.size());
  if (rest.empty() || rest[0] == '/') return "the address names no host";
  for (const char c : url) {
    // Where char is signed, bytes from 0x80 up would be negative and count as blanks without this
    // cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || std::string_view("\"'<>\\`").find(c) != std::string::npos) {
      return "the address holds a blank, a control character or one of \" ' < > \\ `";
    }
  }
  return "";
}

std::string DirectoryUrl(std::string_view url) {
  std::string directory(url);
  if (!directory.ends_with('/')) directory += '/';
  return directory;
}

std::string NewBoardKey() {
  const std::uint64_t drawn[2] = {UnpredictableBits(), UnpredictableBits()};
  char key[40];
  // Zero padding keeps the key at 32 digits even when a draw is small; the buffer has room for
  // them and the closing null.
  std::snprintf(key, sizeof key, "%016llx%016llx", static_cast<unsigned long long>(drawn[0]),
                static_cast<unsigned long long>(drawn[1]));
  return key;
}

}  // namespace corvanto
