#include "web/WebRefresh.h"

#include <chrono>
#include <cstdio>

#include "platform/BoardUser.h"
#include "platform/Clock.h"
#include "textio/RunLog.h"
#include "web/WebFiles.h"
#include "web/WebPages.h"

namespace corvanto {
namespace {

constexpr std::string_view kWebLockSuffix = ".WLK";
constexpr int kMostPasses = 8;  // a board posted to faster than this is left to the next post
constexpr std::string_view kMadeMeta = "<meta name=\"corvanto-bulletins\" content=\"";

std::string IdentityText(const FileStatus& status) {
  if (status.kind != EntryKind::File) return "N";
  char text[40];
  std::snprintf(text, sizeof text, "%llX-%llX", static_cast<unsigned long long>(status.length),
                static_cast<unsigned long long>(status.modified));
  return text;
}

std::string WithoutEndSeparator(std::string directory) {
  while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) {
    directory.pop_back();
  }
  return directory;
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
  FileStatus status;
  if (files.Status(WithoutEndSeparator(directory), status) != FileFault::None) return "";
  if (status.kind == EntryKind::File || status.kind == EntryKind::Other) {
    return ShownFileName(directory) + ": not a directory";
  }
  return "";
}

// The bulletin that the web files show, as a look at the board finds it.
struct ShownBulletin {
  std::string name;  // the ANSI one, else the ASCII one, else "" (no articles)
  std::int64_t length = 0;
  std::string problem;  // of a bulletin that is not a file; "" when none
};

ShownBulletin FindShownBulletin(FileServices& files, const BulletinNames& names) {
  for (const Text* bulletin : {&names.ansi, &names.ascii}) {
    FileStatus status;
    FileFault fault = files.Status(bulletin->bytes(), status);
    if (fault == FileFault::None && status.kind == EntryKind::Missing) continue;
    if (fault == FileFault::None && status.kind != EntryKind::File) fault = FileFault::AccessError;
    if (fault != FileFault::None) {
      return {"", 0, ShownFileName(bulletin->bytes()) + ": " + FaultReason(fault)};
    }
    return {bulletin->bytes(), status.length, ""};
  }
  return {};
}

// One look at the bulletins and what it writes; `whole` asks for every page.
RefreshDone OnePass(FileServices& files, const BulletinNames& names, const WebSetting& setting,
                    bool whole, std::string& stamp) {
  FileFault fault = FileFault::None;
  stamp = WebStampText(files, names, fault);
  if (fault != FileFault::None) {
    return {ShownFileName(names.ansi.bytes()) + ": " + FaultReason(fault), true};
  }
  if (!whole && StateStamp(files, setting.directory) == stamp) return {};
  RefreshInput input;
  input.setting = setting;
  input.whole = whole;
  input.stamp = stamp;
  const ShownBulletin shown = FindShownBulletin(files, names);
  input.bulletin = shown.name;
  input.length = shown.length;
  input.shown = input.bulletin == names.ansi.bytes() ? "ANSI" : "ASCII";
  if (!shown.problem.empty()) return {shown.problem, true};
  input.unchanged = [&files, &names, &stamp] {
    FileFault again = FileFault::None;
    return WebStampText(files, names, again) == stamp;
  };
  return WritePages(files, input);
}

// Passes until the pages show the bulletins as they stand, under the web
// lock: a post that found the lock held has left its refresh to this run.
std::string RefreshUnderLock(FileServices& files, const BulletinNames& names,
                             const WebSetting& setting, bool whole) {
  for (int pass = 0; pass < kMostPasses; ++pass) {
    std::string stamp;
    const RefreshDone done = OnePass(files, names, setting, whole, stamp);
    if (done.again) continue;
    if (!done.problem.empty()) return done.problem;
    FileFault fault = FileFault::None;
    const std::string now = WebStampText(files, names, fault);
    if (fault != FileFault::None || now == stamp) return "";
    // A bulletin replaced while a whole pass read it: its pages may mix
    // both, so the next pass reads it whole again.
    whole = whole && now != stamp;
  }
  return "";
}

}  // namespace

std::string WebStampText(FileServices& files, const BulletinNames& names, FileFault& fault) {
  FileStatus ansi;
  FileStatus ascii;
  fault = files.Status(names.ansi.bytes(), ansi);
  if (fault == FileFault::None) fault = files.Status(names.ascii.bytes(), ascii);
  return "ANSI " + IdentityText(ansi) + " ASCII " + IdentityText(ascii);
}

std::string RefreshWebFiles(FileServices& files, const BulletinNames& names, RefreshScope scope) {
  WebSetting setting;
  bool on = false;
  std::string problem;
  if (const FileFault fault = ReadWebSetting(files, names, setting, on); fault != FileFault::None) {
    problem = ShownFileName(WebSettingName(names).bytes()) + ": " + FaultReason(fault);
  } else if (!on) {
    return "";
  } else {
    problem = WebDirectoryProblem(files, setting.directory);
  }
  const std::string lockName = names.stem.bytes() + std::string(kWebLockSuffix);
  const auto started = std::chrono::steady_clock::now();
  bool whole = scope == RefreshScope::Whole;
  int passes = 0;
  for (int round = 0; problem.empty() && round < kMostPasses; ++round) {
    FileHandle lock;
    const FileFault locked = files.Lock(lockName, whole ? WaitLimitSeconds() : 0, lock);
    // Held: the run that holds it goes on until the pages show this post.
    if (locked == FileFault::PermissionDenied && !whole) break;
    if (locked != FileFault::None) {
      problem = ShownFileName(lockName) + ": " + FaultReason(locked);
      break;
    }
    problem = RefreshUnderLock(files, names, setting, whole);
    (void)files.Unlock(lock);
    ++passes;
    whole = false;
    // A post that came after the last look and found the lock still held
    // left its refresh to this run: one more look once it is let go.
    FileFault fault = FileFault::None;
    if (WebStampText(files, names, fault) == StateStamp(files, setting.directory)) break;
  }
  if (!problem.empty()) {
    problem = "the web page and feed were not refreshed (" + problem +
              "); the bulletins are as they were committed";
    LogFailureLine(problem);
  } else if (passes > 0) {
    // The time a sysop reads to see a slow web page on their own board.
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    char text[96];
    std::snprintf(text, sizeof text, "refreshed the web files in %lld.%01lld ms (%s)",
                  static_cast<long long>(took.count() / 1000),
                  static_cast<long long>(took.count() % 1000 / 100),
                  scope == RefreshScope::Whole ? "every page" : "after posts");
    LogLine(text);
  }
  return problem;
}

std::string WebDirectoryWriteProblem(FileServices& files, const std::string& directory) {
  const std::string shown = WithoutEndSeparator(ShownFileName(directory));
  FileStatus status;
  const FileFault looked = files.Status(WithoutEndSeparator(directory), status);
  if (looked == FileFault::PathNotFound ||
      (looked == FileFault::None && status.kind == EntryKind::Missing)) {
    return "the web directory " + shown + " does not exist";
  }
  if (looked == FileFault::None && status.kind != EntryKind::Directory) {
    return shown + " is not a directory";
  }
  std::string dosDirectory = directory;
  if (dosDirectory.back() != '/' && dosDirectory.back() != '\\') dosDirectory += '/';
  FileHandle handle;
  std::string name;
  FileFault fault = looked;
  if (fault == FileFault::None) {
    fault = files.CreateUnique(dosDirectory, "corvanto-probe.", ".TMP", handle, name);
  }
  if (fault == FileFault::None) {
    (void)files.Close(handle);
    (void)files.Remove(name);
    return "";
  }
  std::string problem =
      "the web directory " + shown + " cannot be written by user " + RunningUserName();
  if (fault != FileFault::AccessError && fault != FileFault::PermissionDenied) {
    problem += std::string(" (") + FaultReason(fault) + ")";
  }
  return problem;
}

std::vector<std::string> WebFindings(FileServices& files, const BulletinNames& names) {
  WebSetting setting;
  bool on = false;
  if (const FileFault fault = ReadWebSetting(files, names, setting, on); fault != FileFault::None) {
    return {ShownFileName(WebSettingName(names).bytes()) + ": " + FaultReason(fault)};
  }
  if (!on) return {};
  std::vector<std::string> findings;
  const std::string written = WebDirectoryWriteProblem(files, setting.directory);
  if (!written.empty()) findings.push_back(written + ": the web page cannot be kept current");
  const std::string page = setting.directory + std::string(kPageFileName);
  std::string head;
  FileFault fault = ReadRange(files, page, 0, 4096, head);
  const std::size_t meta = head.find(kMadeMeta);
  if (fault != FileFault::None || meta == std::string::npos) {
    findings.push_back("the web page " + ShownFileName(page) +
                       (fault == FileFault::FileNotFound ? " is missing" : " tells no bulletins") +
                       " (corvanto-admin web refresh writes it)");
    return findings;
  }
  for (const std::string& older : StatePageNames(files, setting.directory)) {
    FileStatus status;
    const std::string name = setting.directory + older;
    if (files.Status(name, status) == FileFault::None &&
        (status.kind != EntryKind::File || status.length == 0)) {
      findings.push_back("the web page " + ShownFileName(name) + " is missing or empty " +
                         "(corvanto-admin web refresh writes it again)");
    }
  }
  const std::size_t from = meta + kMadeMeta.size();
  const std::string made = head.substr(from, head.find('"', from) - from);
  const std::string now = WebStampText(files, names, fault);
  if (fault == FileFault::None && made != now) {
    findings.push_back("the web page " + ShownFileName(page) +
                       " is behind the bulletins (made from " + made + ", they stand as " + now +
                       "; corvanto-admin web refresh writes it again)");
  }
  return findings;
}

}  // namespace corvanto
