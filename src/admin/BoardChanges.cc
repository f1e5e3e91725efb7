#include "admin/BoardChanges.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "admin/WebCommands.h"
#include "bulletin/BulletinBackups.h"
#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "bulletin/CommitMarkers.h"
#include "input/PostingTrail.h"
#include "platform/BoardUser.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "textio/RunLog.h"
#include "textio/TextFile.h"
#include "web/WebFiles.h"

namespace corvanto {
namespace {

// What a dry run adds to what it tells.
const std::string kDryRunEnd = " (dry run: nothing changed)";

// What a change printed, as one line of the sysop's log.
void LogChange(const std::string& printed) {
  std::string line = printed;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at)) {
    line.replace(at, 1, "; ");
  }
  LogToldLine(line);
}

// Accepts digits only, so signs and spaces are refused. The limit of nine digits keeps the value
// within a 32-bit unsigned long, 999999999 at most, so stoul cannot overflow.
std::size_t NumberOf(const std::string& word) {
  if (word.empty() || word.size() > 9 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    StopAdminUsage("not an article number: " + word);
  }
  return std::stoul(word);
}

// The subject is shown even when empty, as a pair of quotes; the poster and the date are left out
// when the box has none.
std::string Described(const BoxFields& box) {
  std::string text = "\"" + ShownText(box.subject) + "\"";
  if (!box.poster.empty()) text += " by " + ShownText(box.poster);
  if (!box.date.empty()) text += " on " + box.date;
  return text;
}

// Writes the bytes of `file`, as it was mapped, without the articles
// `removed` as the new `bulletin` of the commit. A bulletin changed since
// (a sysop's editor: nodes wait for the lock) stops the tool.
void ReplaceWithout(BulletinCommit& commit, Bulletin bulletin, const BulletinFile& file,
                    const std::vector<std::size_t>& removed, const std::string& unchanged) {
  TextFile& replacement = commit.Replace(bulletin);
  TextFile old = OpenInput(Text(file.name));
  const FileStatus now = StatusOf(Text(file.name));
  if (now.length != file.status.length || now.modified != file.status.modified) {
    StopAdmin(file.shown + " changed while it was read" + unchanged);
  }
  CopyWithoutArticles(old, file.map, file.status.length, removed, replacement);
  CloseFile(old);
  commit.Finish(bulletin);
}

// Writes the whole file `name` as the new `bulletin` of the commit.
void ReplaceWith(BulletinCommit& commit, Bulletin bulletin, const std::string& name) {
  // The kept file is copied, not moved, so the backup is still there after the restore and can be
  // restored again.
  TextFile& replacement = commit.Replace(bulletin);
  TextFile kept = OpenInput(Text(name));
  CopyBytes(kept, 0, FileLength(kept), replacement);
  CloseFile(kept);
  commit.Finish(bulletin);
}

// The line that reports the removal of `article`, number `number`, held
// where `entry` says; one that is not one box stops the tool, nothing changed.
std::string RemovalReport(const Board& board, std::size_t number, const BulletinArticle& article,
                          const std::string& unchanged, bool dryRun) {
  const IndexEntry& entry = board.index[number - 1];
  if (!article.recognised) {
    StopAdmin("article " + std::to_string(number) + " cannot be told apart in " +
              board.FileOf(entry).shown + ": " + article.problem + unchanged);
  }
  return std::string(dryRun ? "would remove" : "removed") + " article " + std::to_string(number) +
         " (@" + ArticleId(article.text) + "), " + Described(article.box) + ", from " +
         HoldersOf(board, entry) + (dryRun ? kDryRunEnd : "") + "\n";
}

// The board under the lock, with the articles that `words` name read whole
// into `removed`, in the order of their numbers.
Board BoardToChange(const BoardPlace& place, const std::vector<std::string>& words,
                    const std::string& unchanged, std::set<std::size_t>& numbers,
                    std::vector<BulletinArticle>& removed) {
  // Numbers alone need no ids: the articles are only paired. Where both
  // bulletins agree down to the deepest article named, which they do but
  // after a run with /ANSI or /ASCII or a sysop's edit, the articles below it
  // need not be read.
  const bool byId = std::any_of(words.begin(), words.end(),
                                [](const std::string& word) { return word.starts_with("@"); });
  std::size_t deepest = 0;
  for (const std::string& word : words) {
    if (!byId) numbers.insert(std::stoul(word));
    if (!byId) deepest = std::max<std::size_t>(deepest, std::stoul(word));
  }
  Board board;
  if (!byId && !numbers.contains(0) && ReadBoardHead(place, deepest, board, numbers, removed)) {
    return board;
  }
  numbers.clear();
  removed.clear();
  board = ReadBoard(place, byId ? ArticleReader::Keep::Ids : ArticleReader::Keep::Ends);
  for (const std::string& word : words) numbers.insert(FindArticle(board, word, unchanged));
  ReadIndexed(
      board, ArticleReader::Keep::Fields,
      [&](std::size_t number, const IndexEntry&) { return numbers.contains(number); },
      [&](std::size_t, const IndexEntry&, const BulletinArticle& article) {
        removed.push_back(article);
      });
  return board;
}

// What `remove` is asked to take: the articles named, or those that
// --by and --older-than pick (both, where both are given).
struct RemovalChoice {
  std::vector<std::string> articles;
  std::optional<std::string> by;
  std::optional<long> olderThanDays;
};

RemovalChoice ChoiceOf(const std::vector<std::string>& words) {
  RemovalChoice choice;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string& word = words[at];
    const bool by = word == "--by" || word.starts_with("--by=");
    const bool older = word == "--older-than" || word.starts_with("--older-than=");
    if (!by && !older) {
      CheckArticleWord(word);
      choice.articles.push_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos && at + 1 == words.size()) {
      StopAdminUsage("remove: " + word + " needs a value");
    }
    const std::string value = equals == std::string::npos ? words[++at] : word.substr(equals + 1);
    if (by) {
      const std::size_t first = value.find_first_not_of(' ');
      if (first == std::string::npos) StopAdminUsage("remove: --by needs the poster's name");
      choice.by = value.substr(first, value.find_last_not_of(' ') - first + 1);
      continue;
    }
    if (value.empty() || value.size() > 6 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      StopAdminUsage("remove: --older-than takes a number of days, 0 to 999999");
    }
    choice.olderThanDays = std::stol(value);
  }
  if (choice.articles.empty() && !choice.by && !choice.olderThanDays) {
    StopAdminUsage("remove: which articles? (remove N..., @ID..., --by NAME or --older-than DAYS)");
  }
  if (!choice.articles.empty() && (choice.by || choice.olderThanDays)) {
    StopAdminUsage("remove: either articles (N or @ID) or --by and --older-than, not both");
  }
  return choice;
}

// ASCII letters of either case alike; every other byte as it is.
bool SameNameAsShown(const std::string& shown, const std::string& given) {
  return shown.size() == given.size() &&
         std::equal(shown.begin(), shown.end(), given.begin(),
                    [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

// The day number of a box's MM-DD-YYYY date (days since 1970-01-01, by
// the civil calendar); nothing for a date of another form.
std::optional<long> DayNumberOf(const std::string& date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-' ||
      date.find_first_not_of("0123456789-") != std::string::npos) {
    return std::nullopt;
  }
  const int month = std::stoi(date.substr(0, 2)), day = std::stoi(date.substr(3, 2));
  const int year = std::stoi(date.substr(6, 4));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return DayNumber(CalendarDate{year, month, day});
}

// True for an article that the choice's --by and --older-than pick.
bool Picked(const RemovalChoice& choice, const BulletinArticle& article, long today) {
  if (!article.recognised) return false;
  if (choice.by && !SameNameAsShown(ShownText(article.box.poster), *choice.by)) return false;
  if (choice.olderThanDays) {
    const std::optional<long> posted = DayNumberOf(article.box.date);
    if (!posted || today - *posted <= *choice.olderThanDays) return false;
  }
  return true;
}

// The board under the lock, with the articles that the choice's --by and
// --older-than pick read whole into `removed`, in the order of their numbers.
Board BoardPicked(const BoardPlace& place, const RemovalChoice& choice,
                  std::set<std::size_t>& numbers, std::vector<BulletinArticle>& removed) {
  Board board = ReadBoard(place, ArticleReader::Keep::Ends);
  const long today = DayNumber(LocalDate());
  ReadIndexed(
      board, ArticleReader::Keep::Fields, [](std::size_t, const IndexEntry&) { return true; },
      [&](std::size_t number, const IndexEntry&, const BulletinArticle& article) {
        if (!Picked(choice, article, today)) return;
        numbers.insert(number);
        removed.push_back(article);
      });
  return board;
}

// What --by and --older-than asked for, for the line that says none matched.
std::string PickedWords(const RemovalChoice& choice) {
  std::string words;
  if (choice.by) words += " by " + *choice.by;
  if (choice.olderThanDays) {
    words += " posted more than " + std::to_string(*choice.olderThanDays) +
             (*choice.olderThanDays == 1 ? " day ago" : " days ago");
  }
  return words;
}

}  // namespace

long DayNumber(const CalendarDate& date) {
  // Days from civil (H. Hinnant's algorithm), exact for the Gregorian calendar.
  const int year = date.year - (date.month <= 2 ? 1 : 0);
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

namespace {

int RemoveCommand(const BoardPlace& place, const std::vector<std::string>& words, bool dryRun) {
  RefuseWildcards(place);
  const std::string unchanged = " (nothing changed)";
  const RemovalChoice choice = ChoiceOf(words);

  // The numbers count the articles as they stand once no node can post; a
  // dry run takes no lock, which would create the lock file.
  std::optional<BulletinCommit> commit;
  if (!dryRun) commit.emplace(place);
  std::set<std::size_t> numbers;
  std::vector<BulletinArticle> removed;
  const Board board = choice.articles.empty()
                          ? BoardPicked(place, choice, numbers, removed)
                          : BoardToChange(place, choice.articles, unchanged, numbers, removed);
  if (numbers.empty()) {
    Print(Printable("no article" + PickedWords(choice) + unchanged + "\n"));
    return 0;
  }
  std::vector<std::string> reports;
  std::size_t at = 0;
  for (const std::size_t number : numbers) {
    reports.push_back(RemovalReport(board, number, removed.at(at++), unchanged, dryRun));
  }
  std::string out;
  for (const std::string& report : reports) out += report;
  if (dryRun) {
    Print(Printable(out));
    return 0;
  }
  std::vector<std::size_t> fromAnsi, fromAscii;
  for (const std::size_t number : numbers) {
    const IndexEntry& entry = board.index[number - 1];
    if (entry.ansi) fromAnsi.push_back(*entry.ansi);
    if (entry.ascii) fromAscii.push_back(*entry.ascii);
  }
  if (!fromAnsi.empty()) ReplaceWithout(*commit, Bulletin::Ansi, board.ansi, fromAnsi, unchanged);
  if (!fromAscii.empty()) {
    ReplaceWithout(*commit, Bulletin::Ascii, board.ascii, fromAscii, unchanged);
  }
  commit->Commit();
  // Without backups nothing of the removed articles is kept anywhere.
  if (BackupKeepCount(place) == 0) {
    out +=
        "backups are off, so the removal is permanent (corvanto-admin backups on keeps "
        "the pairs that later changes replace)\n";
  }
  Print(Printable(out));
  LogChange(Printable(out));
  RefreshWebAfterChange(place);
  return 0;
}

// The number of articles in a kept pair, as `list` would count them.
std::size_t ArticlesIn(const BoardPlace& place, const BackupVersion& version) {
  BulletinMap ansi, ascii;
  if (!version.ansi.empty()) {
    ansi = MapBulletinFile(place, version.ansi, ArticleReader::Keep::Ends).map;
  }
  if (!version.ascii.empty()) {
    ascii = MapBulletinFile(place, version.ascii, ArticleReader::Keep::Ends).map;
  }
  return IndexArticles(ansi, ascii).size();
}

int RestoreCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun) {
  if (words.size() > 1) StopAdminUsage("restore: one version at most (restore [VERSION])");
  if (words.empty()) {
    const std::vector<BackupVersion> versions = ListBackups(names);
    if (versions.empty()) {
      Print(BackupKeepCount(names) > 0
                ? "no backups kept yet\n"
                : "no backups kept (corvanto-admin backups on keeps them)\n");
      return 0;
    }
    std::string out = "Version              Time                 Articles  Files\n";
    for (auto kept = versions.rbegin(); kept != versions.rend(); ++kept) {
      const std::string& v = kept->version;
      const std::string time = v.substr(4, 2) + "-" + v.substr(6, 2) + "-" + v.substr(0, 4) + " " +
                               v.substr(9, 2) + ":" + v.substr(11, 2) + ":" + v.substr(13, 2);
      std::string line = v + std::string(v.size() < 21 ? 21 - v.size() : 1, ' ') + time + "  ";
      const std::string count = std::to_string(ArticlesIn(names, *kept));
      line += std::string(count.size() < 8 ? 8 - count.size() : 0, ' ') + count + "  ";
      line += !kept->ansi.empty() && !kept->ascii.empty() ? "ANSI and ASCII"
              : !kept->ansi.empty()                       ? "ANSI only"
                                                          : "ASCII only";
      out += line + "\n";
    }
    Print(Printable(out));
    return 0;
  }
  RefuseWildcards(names);
  std::optional<BulletinCommit> commit;
  if (!dryRun) commit.emplace(names);
  const std::vector<BackupVersion> versions = ListBackups(names);
  const auto found = std::find_if(versions.begin(), versions.end(), [&](const BackupVersion& v) {
    return SameDosName(v.version, words[0]);
  });
  if (found == versions.end()) {
    // A version is a name from the list's Version column, not its place in it.
    const std::string example =
        versions.empty() ? std::string("20270104-093000") : versions.back().version;
    StopAdmin("no backup " + words[0] + ": VERSION is a name from the Version column of " +
              "restore's list, as " + example + " (restore without a version lists them)");
  }
  const BackupVersion version = *found;
  std::string out = (dryRun ? "would restore " : "restored ") + version.version + ": ";
  const std::string ansi = names.Shown(names.ansi.bytes()),
                    ascii = names.Shown(names.ascii.bytes());
  out += !version.ansi.empty() && !version.ascii.empty() ? ansi + " and " + ascii
         : !version.ansi.empty() ? ansi + " (the backup holds no ASCII bulletin)"
                                 : ascii + " (the backup holds no ANSI bulletin)";
  if (dryRun) {
    Print(Printable(out + kDryRunEnd + "\n"));
    return 0;
  }
  out += "\n";
  if (!version.ansi.empty()) ReplaceWith(*commit, Bulletin::Ansi, version.ansi);
  if (!version.ascii.empty()) ReplaceWith(*commit, Bulletin::Ascii, version.ascii);
  commit->Commit();
  Print(Printable(out));
  LogChange(Printable(out));
  RefreshWebAfterChange(names);
  return 0;
}

// What `backups` alone tells: whether they are on, and how many pairs
// are kept.
int BackupsState(const BoardPlace& names) {
  const int keep = BackupKeepCount(names);
  const std::size_t kept = ListBackups(names).size();
  const std::string stem = names.Shown(names.stem.bytes());
  const std::string held = std::to_string(kept) + (kept == 1 ? " pair" : " pairs");
  Print(Printable(keep > 0 ? "backups on for " + stem +
                                 ": every commit keeps the pair it "
                                 "replaces, the last " +
                                 std::to_string(keep) + "; " + held + " kept now\n"
                           : "backups off for " + stem + "; " + held +
                                 " kept (corvanto-admin backups on keeps them)\n"));
  return 0;
}

// Writes the backup setting of `names` to keep `keep` pairs, under the lock
// that `commit` holds.
void WriteBackupSetting(const BoardPlace& names, int keep) {
  const Text setting = BackupSettingName(names);
  // Written beside its place and renamed over it, so that a commit of the
  // door never reads half a setting; what a killed run of this left goes first.
  const std::string directory = DirectoryPart(setting.bytes());
  std::vector<std::string> entries;
  CheckFileCall(CurrentFileServices().List(WhereOf(directory), entries), StopPlace::AdminCommand,
                WhereOf(directory));
  for (const std::string& entry : entries) {
    if (IsLeftoverOf(entry, setting.bytes().substr(directory.size()))) {
      (void)CurrentFileServices().Remove(directory + entry);
    }
  }
  std::string temporary;
  TextFile file =
      CreateUniqueFile(WhereOf(directory), setting.bytes().substr(directory.size()) + ".",
                       std::string(kReplacementSuffix), temporary);
  WriteLine(file, "keep " + std::to_string(keep));
  CloseFileToDisk(file);
  const FileFault renamed = CurrentFileServices().Rename(temporary, setting.bytes());
  if (renamed != FileFault::None) {
    (void)CurrentFileServices().Remove(temporary);
    CheckFileCall(renamed, StopPlace::AdminCommand, setting.view());
  }
}

int BackupsCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun) {
  if (words.empty()) return BackupsState(names);
  RefuseWildcards(names);
  const Text setting = BackupSettingName(names);
  const std::string stem = names.Shown(names.stem.bytes());
  const std::string would = dryRun ? "would turn " : "";
  if (words.size() == 1 && words[0] == "off") {
    const std::string done = Printable(would + "backups off for " + stem +
                                       ": the kept pairs stay until you delete them" +
                                       (dryRun ? kDryRunEnd : "") + "\n");
    if (dryRun) {
      Print(done);
      return 0;
    }
    BulletinCommit commit(names);
    FileStatus status;
    CheckFileCall(CurrentFileServices().Status(setting.bytes(), status), StopPlace::AdminCommand,
                  setting.view());
    if (status.kind == EntryKind::File) DeleteFile(setting);
    commit.Commit();
    Print(done);
    LogChange(done);
    return 0;
  }
  int keep = kDefaultBackupCount;
  if (words[0] != "on" || (words.size() != 1 && words.size() != 3) ||
      (words.size() == 3 && words[1] != "--keep")) {
    StopAdminUsage("backups: nothing, on [--keep N] or off");
  }
  if (words.size() == 3) {
    const std::size_t count = NumberOf(words[2]);
    if (count < 1 || count > 999999) StopAdminUsage("backups: --keep takes 1 to 999999");
    keep = static_cast<int>(count);
  }
  const std::string done = Printable(would + "backups on for " + stem +
                                     ": every commit keeps the pair it replaces, the last " +
                                     std::to_string(keep) + (dryRun ? kDryRunEnd : "") + "\n");
  if (dryRun) {
    Print(done);
    return 0;
  }
  BulletinCommit commit(names);
  WriteBackupSetting(names, keep);
  commit.Commit();
  Print(done);
  LogChange(done);
  return 0;
}

// The names of the files in `directory`; one that cannot be listed stops the tool.
std::vector<std::string> NamesIn(const BoardPlace& place, const std::string& directory) {
  std::vector<std::string> names;
  const FileFault fault = CurrentFileServices().List(WhereOf(directory), names);
  if (fault != FileFault::None) {
    StopAdmin(place.Shown(WhereOf(directory)) + ": " + FaultReason(fault));
  }
  return names;
}

// The markers beside the bulletins of `place`, by their DOS names.
std::vector<std::string> MarkersOf(const BoardPlace& place, bool postedOnly) {
  const std::string stem = place.stem.bytes();
  const std::string directory = DirectoryPart(stem);
  std::vector<std::string> markers;
  for (const std::string& name : NamesIn(place, directory)) {
    CommitMarker marker;
    if (!ReadCommitMarker(name, std::string_view(stem).substr(directory.size()), marker)) continue;
    if (marker.posted || !postedOnly) markers.push_back(directory + name);
  }
  std::sort(markers.begin(), markers.end());
  return markers;
}

// Deletes the markers of articles posted whose answers never came back,
// under the lock; a marker of a commit under way is settled first.
int ClearMarkersCommand(const BoardPlace& place, const std::vector<std::string>& words,
                        bool dryRun) {
  RefuseWildcards(place);
  if (!words.empty()) StopAdminUsage("clear-markers: unexpected " + words[0]);
  std::optional<BulletinCommit> commit;
  if (!dryRun) commit.emplace(place);
  std::string out;
  for (const std::string& marker : MarkersOf(place, true)) {
    if (dryRun) {
      out += "would delete " + place.Shown(marker) + kDryRunEnd + "\n";
      continue;
    }
    const FileFault removed = CurrentFileServices().Remove(marker);
    if (removed != FileFault::None && removed != FileFault::FileNotFound) {
      StopAdmin(place.Shown(marker) + ": " + FaultReason(removed));
    }
    out += "deleted " + place.Shown(marker) + "\n";
  }
  if (commit) commit->Commit();
  Print(Printable(out.empty() ? "no markers of posted articles\n" : out));
  return 0;
}

}  // namespace

std::vector<std::string> MarkerFindings(const BoardPlace& place) {
  std::vector<std::string> findings;
  for (const std::string& marker : MarkersOf(place, false)) {
    findings.push_back(
        marker.ends_with(kPostedMarkerSuffix)
            ? place.Shown(marker) +
                  " marks an article already posted whose answer file has not come " +
                  "back; clear-markers deletes it once no node holds that answer"
            : place.Shown(marker) +
                  " is left from a commit that was killed; the next commit tells " +
                  "whether it posted its article");
  }
  return findings;
}

std::vector<std::string> LeftoversOf(const BoardPlace& place) {
  const std::string stem = place.stem.bytes();
  const std::string directory = DirectoryPart(stem);
  std::vector<std::string> leftovers;
  for (const std::string& name : NamesIn(place, directory)) {
    for (const std::string& bulletin :
         {place.ansi.bytes(), place.ascii.bytes(), BackupSettingName(place).bytes(),
          WebSettingName(place).bytes(), TrailNameOf(place)}) {
      if (IsLeftoverOf(name, std::string_view(bulletin).substr(directory.size()))) {
        leftovers.push_back(place.Shown(directory + name));
      }
    }
  }
  return leftovers;
}

std::vector<std::string> PostBlockersOf(const BoardPlace& place) {
  std::vector<std::string> findings;
  const std::pair<std::string, bool> files[] = {{place.lock.bytes(), true},
                                                {place.ansi.bytes(), false},
                                                {place.ascii.bytes(), false},
                                                {BackupSettingName(place).bytes(), false}};
  for (const auto& [name, readWrite] : files) {
    const std::string problem = OwnerAccessProblem(name, readWrite);
    if (!problem.empty())
      findings.push_back(place.Shown(name) + ": " + problem + ", so posts fail");
  }
  return findings;
}

std::vector<std::string> ForeignOwnedOf(const BoardPlace& place) {
  const std::string directory = WhereOf(DirectoryPart(place.stem.view()));
  std::vector<std::string> names{place.waiting.bytes(), BackupSettingName(place).bytes()};
  for (const BackupVersion& version : ListBackups(place)) {
    for (const std::string& name : {version.ansi, version.ascii}) {
      if (!name.empty()) names.push_back(name);
    }
  }
  for (const std::string& marker : MarkersOf(place, false)) names.push_back(marker);
  names.push_back(WebSettingName(place).bytes());
  WebSetting web;
  bool on = false;
  if (ReadWebSetting(CurrentFileServices(), place, web, on) == FileFault::None && on) {
    for (const std::string_view file : {kPageFileName, kFeedFileName}) {
      names.push_back(web.directory + std::string(file));
    }
  }
  std::vector<std::string> findings;
  for (const std::string& name : names) {
    const std::string problem = NotTheBoardUsers(name, directory);
    if (!problem.empty()) findings.push_back(place.Shown(name) + ": " + problem);
  }
  return findings;
}

int RunChangeCommand(const BoardPlace& place, const std::string& command,
                     const std::vector<std::string>& words, bool dryRun) {
  if (command == "remove") return RemoveCommand(place, words, dryRun);
  if (command == "restore") return RestoreCommand(place, words, dryRun);
  if (command == "clear-markers") return ClearMarkersCommand(place, words, dryRun);
  return BackupsCommand(place, words, dryRun);
}

}  // namespace corvanto
