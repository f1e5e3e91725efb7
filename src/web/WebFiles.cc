#include "web/WebFiles.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "platform/Clock.h"
#include "platform/RandomBits.h"
#include "textio/RunLog.h"
#include "textio/Utf8.h"
#include "web/NewsFeed.h"
#include "web/WebPage.h"

namespace corvanto {
namespace {

constexpr std::string_view kSettingSuffix = ".WEB";
constexpr std::size_t kSettingLimit = 64 * 1024;  // a setting longer than this is not one
constexpr std::size_t kTitleLimit = 200;

// Reads the whole small file `name` into `bytes`.
FileFault ReadSmallFile(FileServices& files, const std::string& name, std::string& bytes) {
  FileHandle handle;
  if (const FileFault fault = files.Open(name, FileMode::Read, handle); fault != FileFault::None) {
    return fault;
  }
  std::vector<char> block(kSettingLimit + 1);
  std::size_t got = 0;
  FileFault fault = FileFault::None;
  do {
    fault = files.Read(handle, block.data(), block.size() - bytes.size(), got);
    bytes.append(block.data(), got);
  } while (fault == FileFault::None && got > 0 && bytes.size() <= kSettingLimit);
  const FileFault closed = files.Close(handle);
  return fault != FileFault::None ? fault : closed;
}

// The file services that the refresh reads the bulletin through, since a
// refresh must not stop the run: a fault of an open for reading, a read or a
// length is kept, and from then on every file read gives line ends (CR) up
// to the bulletin's length from where it stands. So the reader's two views
// of the file, one ahead of the other, both end where the file does and
// the one behind never runs short of lines; a refresh that met a fault
// keeps the old files.
class ReadFaultsKept final : public FileServices {
 public:
  ReadFaultsKept(FileServices& inner, std::int64_t length) : inner_(inner), length_(length) {}
  FileFault first() const { return first_; }

  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    FileFault fault = inner_.Open(name, mode, handle);
    if (mode != FileMode::Read && mode != FileMode::ReadNoLink) return fault;
    if (fault != FileFault::None) {
      Keep(fault);
      handle = FileHandle{kNoFile - invented_++};
    }
    positions_[handle.value] = 0;
    return FileFault::None;
  }
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    return inner_.CreateUnique(directory, stem, suffix, handle, name);
  }
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    std::int64_t& position = positions_[handle.value];
    if (first_ == FileFault::None) Keep(inner_.Read(handle, buffer, capacity, got));
    if (first_ != FileFault::None) {
      got = static_cast<std::size_t>(
          std::clamp<std::int64_t>(length_ - position, 0, static_cast<std::int64_t>(capacity)));
      std::fill(buffer, buffer + got, '\r');
    }
    position += static_cast<std::int64_t>(got);
    return FileFault::None;
  }
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    return inner_.Write(handle, bytes, size);
  }
  FileFault Length(FileHandle handle, std::int64_t& length) override {
    length = length_;
    if (first_ == FileFault::None && handle.value > kNoFile) Keep(inner_.Length(handle, length));
    if (first_ != FileFault::None) length = length_;
    return FileFault::None;
  }
  FileFault StartFlushToDisk(FileHandle handle) override { return inner_.StartFlushToDisk(handle); }
  FileFault FlushToDisk(FileHandle handle) override { return inner_.FlushToDisk(handle); }
  FileFault Close(FileHandle handle) override {
    const bool invented = handle.value <= kNoFile;
    positions_.erase(handle.value);
    if (!invented) Keep(inner_.Close(handle));
    return FileFault::None;
  }
  FileFault Status(const std::string& name, FileStatus& status) override {
    return inner_.Status(name, status);
  }
  FileFault LinkStatus(const std::string& name, FileStatus& status) override {
    return inner_.LinkStatus(name, status);
  }
  FileFault Remove(const std::string& pattern) override { return inner_.Remove(pattern); }
  FileFault FinalName(const std::string& name, std::string& finalName) override {
    return inner_.FinalName(name, finalName);
  }
  FileFault Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    return inner_.KeepCopy(from, to);
  }
  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    return inner_.List(directory, names);
  }
  FileFault MakeDirectory(const std::string& name) override { return inner_.MakeDirectory(name); }
  FileFault RemoveEmptyDirectory(const std::string& name) override {
    return inner_.RemoveEmptyDirectory(name);
  }
  FileFault FlushDirectory(const std::string& directory) override {
    return inner_.FlushDirectory(directory);
  }
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    return inner_.Lock(name, waitSeconds, handle);
  }
  FileFault Unlock(FileHandle handle) override { return inner_.Unlock(handle); }

 private:
  void Keep(FileFault fault) {
    if (first_ == FileFault::None) first_ = fault;
  }

  // The handles of opens that failed count down from here: no system gives
  // one, so they never reach the inner services.
  static constexpr std::intptr_t kNoFile = std::numeric_limits<std::intptr_t>::min() / 2;

  FileServices& inner_;
  std::int64_t length_;
  FileFault first_ = FileFault::None;
  std::map<std::intptr_t, std::int64_t> positions_;  // bytes given through each open handle
  std::intptr_t invented_ = 0;                       // handles given for opens that failed
};

// One web file written beside its place and renamed over it, for a refresh:
// every step gives its fault instead of stopping, and the first one leaves
// the old file as it was, with no temporary file behind.
class QuietReplacement final : public ByteSink {
 public:
  QuietReplacement(FileServices& files, const std::string& name) : files_(files), name_(name) {
    FileStatus status;
    if (Failed(files_.Status(name, status))) return;
    if (status.kind != EntryKind::Missing && status.kind != EntryKind::File) {
      problem_ = ShownFileName(name) + ": not a file";
      return;
    }
    // The file is replaced under its own name, never where a link there
    // points: the web directory is no place for the sysop's links, and
    // following one would write the page over whatever it names.
    std::string linked;
    if (files_.FinalName(name, linked) == FileFault::None && linked != name) {
      linkNote_ = ShownFileName(name) + " was a link to " + ShownFileName(linked) +
                  "; it is replaced by the file itself, and what it named is left alone";
    }
    const std::string directory = DirectoryPart(name_);
    const std::string fileName = name_.substr(directory.size());
    std::vector<std::string> entries;
    if (Failed(files_.List(WhereOf(directory), entries))) return;
    for (const std::string& entry : entries) {
      if (IsLeftoverOf(entry, fileName)) (void)files_.Remove(directory + entry);
    }
    if (Failed(files_.CreateUnique(WhereOf(directory), fileName + ".",
                                   std::string(kReplacementSuffix), handle_, temporary_))) {
      return;
    }
    open_ = true;
  }
  ~QuietReplacement() override { Abandon(); }
  QuietReplacement(const QuietReplacement&) = delete;
  QuietReplacement& operator=(const QuietReplacement&) = delete;

  void Put(std::string_view bytes) override {
    if (open_ && problem_.empty()) Failed(files_.Write(handle_, bytes.data(), bytes.size()));
  }

  // Puts the new file in the old one's place; gives what kept it from it.
  std::string Commit() {
    if (!open_ || !problem_.empty()) return Abandon();
    open_ = false;
    const FileFault flushed = files_.FlushToDisk(handle_);
    const FileFault closed = files_.Close(handle_);
    if (Failed(flushed) || Failed(closed) || Failed(files_.Rename(temporary_, name_))) {
      (void)files_.Remove(temporary_);
      return problem_;
    }
    (void)Failed(files_.FlushDirectory(WhereOf(DirectoryPart(name_))));
    if (!linkNote_.empty()) LogLine(linkNote_);
    return problem_;
  }

  // Gives up the new file; gives the problem that made it give up.
  std::string Abandon() {
    if (open_) {
      (void)files_.Close(handle_);
      (void)files_.Remove(temporary_);
      open_ = false;
    }
    return problem_;
  }

  bool Failed(FileFault fault) {
    if (fault == FileFault::None) return false;
    if (problem_.empty()) problem_ = ShownFileName(name_) + ": " + FaultReason(fault);
    return true;
  }

 private:
  FileServices& files_;
  std::string name_;
  std::string linkNote_;  // what a link in the file's place named, told once it is replaced
  std::string temporary_;
  FileHandle handle_;
  bool open_ = false;
  std::string problem_;
};

// The bulletin is read through `reading` while this stands; then `files`
// serve again, however the block is left.
class ReadingThrough {
 public:
  ReadingThrough(FileServices& reading, FileServices& files) : files_(files) {
    UseFileServices(&reading);
  }
  ~ReadingThrough() { UseFileServices(&files_); }
  ReadingThrough(const ReadingThrough&) = delete;
  ReadingThrough& operator=(const ReadingThrough&) = delete;

 private:
  FileServices& files_;
};

// The bulletin that the web files show: the ANSI one, else the ASCII one,
// else "" (a board without articles); `problem` tells of one that cannot
// be read.
std::string ShownBulletin(FileServices& files, const BulletinNames& names, std::int64_t& length,
                          std::string& problem) {
  for (const Text* bulletin : {&names.ansi, &names.ascii}) {
    FileStatus status;
    FileFault fault = files.Status(bulletin->bytes(), status);
    if (fault == FileFault::None && status.kind == EntryKind::Missing) continue;
    if (fault == FileFault::None && status.kind != EntryKind::File) fault = FileFault::AccessError;
    FileHandle handle;
    if (fault == FileFault::None) fault = files.Open(bulletin->bytes(), FileMode::Read, handle);
    if (fault == FileFault::None) (void)files.Close(handle);
    if (fault != FileFault::None) {
      problem = ShownFileName(bulletin->bytes()) + ": " + FaultReason(fault);
      return "";
    }
    length = status.length;
    return bulletin->bytes();
  }
  return "";
}

// What keeps `directory`, as the setting names it, from taking the web
// files: the setting is read from the board's directory, where a hand may
// have changed it, so it must name a directory, in full (a relative name
// would land wherever each program happens to run); "" when nothing does.
std::string WebDirectoryProblem(FileServices& files, const std::string& directory) {
  const bool full = directory[0] == '/' || directory[0] == '\\' ||
                    (HasDriveLetter(directory) && directory.size() > 2 &&
                     (directory[2] == '/' || directory[2] == '\\'));
  if (!full) return directory + ": not a full name of a directory";
  // A directory that is gone is told as the page that cannot be made.
  std::string named = directory;
  while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
  FileStatus status;
  if (files.Status(named, status) != FileFault::None) return "";
  if (status.kind == EntryKind::File || status.kind == EntryKind::Other) {
    return ShownFileName(directory) + ": not a directory";
  }
  return "";
}

// The two files made under the lock; the first problem met, or "".
std::string WriteBoth(FileServices& files, const BulletinNames& names, const WebSetting& setting) {
  std::string problem;
  std::int64_t length = 0;
  const std::string bulletin = ShownBulletin(files, names, length, problem);
  if (!problem.empty()) return problem;
  ReadFaultsKept reading(files, length);
  QuietReplacement page(files, setting.directory + std::string(kPageFileName));
  QuietReplacement atom(files, setting.directory + std::string(kFeedFileName));
  {
    const ReadingThrough through(reading, files);
    WriteBoardPage(bulletin, {setting.title, std::string(kFeedFileName)}, page);
    const FeedOptions feed{setting.title, setting.baseUrl, std::string(kFeedFileName), setting.key,
                           AtomTimeNow()};
    WriteBoardFeed(bulletin, feed, atom);
  }
  if (reading.first() != FileFault::None) {
    page.Abandon();
    atom.Abandon();
    return ShownFileName(bulletin) + ": " + FaultReason(reading.first());
  }
  problem = page.Commit();
  const std::string feedProblem = atom.Commit();
  return problem.empty() ? feedProblem : problem;
}

}  // namespace

Text WebSettingName(const BulletinNames& names) { return names.stem + Text(kSettingSuffix); }

FileFault ReadWebSetting(const BulletinNames& names, WebSetting& setting, bool& on) {
  on = false;
  setting = WebSetting{};
  FileServices& files = CurrentFileServices();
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
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string word = line.substr(0, blank);
    const std::string value = line.substr(blank + 1);
    if (word == "directory") setting.directory = value;
    if (word == "title" && WebTitleProblem(value).empty()) setting.title = value;
    if (word == "base" && BaseUrlProblem(value).empty()) setting.baseUrl = DirectoryUrl(value);
    if (word == "key") setting.key = value;
  }
  if (setting.directory.empty()) return FileFault::None;  // not a setting: off
  const char last = setting.directory.back();
  if (last != '/' && last != '\\') setting.directory += '/';
  if (setting.title.empty()) setting.title = DefaultBoardTitle(names);
  if (setting.key.empty()) setting.key = KeyFromTitle(setting.title);
  on = true;
  return FileFault::None;
}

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
    if (index > 0 && c >= 'A' && c <= 'Z') prefix[index] = static_cast<char>(c - 'A' + 'a');
  }
  if (!WebTitleProblem(prefix).empty()) prefix = "News";
  std::string directory = ShownFileName(WhereOf(DirectoryPart(stem)));
  while (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) {
    directory.pop_back();
  }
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
  std::snprintf(key, sizeof key, "%016llx%016llx", static_cast<unsigned long long>(drawn[0]),
                static_cast<unsigned long long>(drawn[1]));
  return key;
}

std::string RefreshWebFiles(const BulletinNames& names) {
  WebSetting setting;
  bool on = false;
  FileServices& files = CurrentFileServices();
  std::string problem;
  if (const FileFault fault = ReadWebSetting(names, setting, on); fault != FileFault::None) {
    problem = ShownFileName(WebSettingName(names).bytes()) + ": " + FaultReason(fault);
  } else if (!on) {
    return "";
  } else {
    FileHandle lock;
    if (problem = WebDirectoryProblem(files, setting.directory); !problem.empty()) {
      // nothing is written
    } else if (const FileFault locked = files.Lock(names.lock.bytes(), 30, lock);
               locked != FileFault::None) {
      problem = ShownFileName(names.lock.bytes()) + ": " + FaultReason(locked);
    } else {
      problem = WriteBoth(files, names, setting);
      (void)files.Unlock(lock);
    }
  }
  if (!problem.empty()) {
    problem = "the web page and feed were not refreshed (" + problem +
              "); the bulletins are as they were committed";
    LogFailureLine(problem);
  }
  return problem;
}

}  // namespace corvanto
