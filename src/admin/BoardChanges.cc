#include "admin/BoardChanges.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "bulletin/BulletinBackups.h"
#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "platform/Files.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// A prefix with ? or * may stand for other boards' files where names are
// matched: nothing is written through it.
void RefuseWildcards(const BulletinNames& place) {
  const std::string& stem = place.stem.bytes();
  const std::string prefix = stem.substr(DirectoryPart(stem).size());
  if (HasDosWildcard(prefix)) {
    StopAdmin("the prefix " + prefix +
              " holds a wildcard (? or *) and could name other boards' files: nothing changed");
  }
}

std::size_t NumberOf(const std::string& word) {
  if (word.empty() || word.size() > 9 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    StopAdmin("not an article number: " + word + " (nothing changed)");
  }
  return std::stoul(word);
}

std::string Described(const BulletinArticle& article) {
  std::string text = "\"" + ShownText(article.subject) + "\"";
  if (!article.poster.empty()) text += " by " + ShownText(article.poster);
  if (!article.date.empty()) text += " on " + article.date;
  return text;
}

// Writes `bytes` as the new `bulletin` of the commit.
void Replace(BulletinCommit& commit, Bulletin bulletin, const std::string& bytes) {
  TextFile& file = commit.Replace(bulletin);
  WriteText(file, bytes);
  commit.Finish(bulletin);
}

int RemoveCommand(const BulletinNames& place, const std::vector<std::string>& words) {
  RefuseWildcards(place);
  const std::string unchanged = " (nothing changed)";
  if (words.empty()) StopAdmin("remove: which articles? (remove N... or @ID...)");
  for (const std::string& word : words) CheckArticleWord(word, unchanged);

  // The numbers count the articles as they stand once no node can post.
  BulletinCommit commit(place);
  const Board board = ReadBoard(place);
  std::set<std::size_t> numbers;
  for (const std::string& word : words) numbers.insert(FindArticle(board, word, unchanged));
  std::vector<std::size_t> fromAnsi, fromAscii;
  for (const std::size_t number : numbers) {
    const IndexEntry& entry = board.index[number - 1];
    for (const auto& [held, file] :
         {std::pair{entry.ansi, &board.ansi}, std::pair{entry.ascii, &board.ascii}}) {
      if (!held) continue;
      const BulletinArticle& article = file->articles.articles[*held];
      if (!article.recognised) {
        StopAdmin("article " + std::to_string(number) + " cannot be told apart in " + file->name +
                  ": " + article.problem + unchanged);
      }
      (file == &board.ansi ? fromAnsi : fromAscii).push_back(*held);
    }
  }
  if (!fromAnsi.empty()) {
    Replace(commit, Bulletin::Ansi,
            WithoutArticles(board.ansi.bytes, board.ansi.articles, fromAnsi));
  }
  if (!fromAscii.empty()) {
    Replace(commit, Bulletin::Ascii,
            WithoutArticles(board.ascii.bytes, board.ascii.articles, fromAscii));
  }
  commit.Commit();

  std::string out;
  for (const std::size_t number : numbers) {
    const IndexEntry& entry = board.index[number - 1];
    const std::string where = entry.ansi && entry.ascii
                                  ? board.ansi.name + " and " + board.ascii.name
                              : entry.ansi ? board.ansi.name
                                           : board.ascii.name;
    out += "removed article " + std::to_string(number) + " (@" + ArticleId(board.ArticleOf(entry)) +
           "), " + Described(board.ArticleOf(entry)) + ", from " + where + "\n";
  }
  Print(Printable(out));
  return 0;
}

// The number of articles in a kept pair, as `list` would count them.
std::size_t ArticlesIn(const BackupVersion& version) {
  BulletinArticles ansi, ascii;
  if (!version.ansi.empty()) ansi = ReadArticles(ReadBulletinBytes(version.ansi));
  if (!version.ascii.empty()) ascii = ReadArticles(ReadBulletinBytes(version.ascii));
  return IndexArticles(ansi, ascii).size();
}

int RestoreCommand(const BulletinNames& names, const std::vector<std::string>& words) {
  if (words.size() > 1) StopAdmin("restore: one version at most (restore [VERSION])");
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
      const std::string count = std::to_string(ArticlesIn(*kept));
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
  BulletinCommit commit(names);
  const std::vector<BackupVersion> versions = ListBackups(names);
  const auto found = std::find_if(versions.begin(), versions.end(), [&](const BackupVersion& v) {
    return SameDosName(v.version, words[0]);
  });
  if (found == versions.end()) {
    StopAdmin("no backup " + words[0] + " (restore without a version lists them)");
  }
  const BackupVersion version = *found;
  if (!version.ansi.empty()) Replace(commit, Bulletin::Ansi, ReadBulletinBytes(version.ansi));
  if (!version.ascii.empty()) Replace(commit, Bulletin::Ascii, ReadBulletinBytes(version.ascii));
  commit.Commit();
  std::string out = "restored " + version.version + ": ";
  out += !version.ansi.empty() && !version.ascii.empty()
             ? names.ansi.bytes() + " and " + names.ascii.bytes()
         : !version.ansi.empty() ? names.ansi.bytes() + " (the backup holds no ASCII bulletin)"
                                 : names.ascii.bytes() + " (the backup holds no ANSI bulletin)";
  out += "\n";
  Print(Printable(out));
  return 0;
}

int BackupsCommand(const BulletinNames& names, const std::vector<std::string>& words) {
  RefuseWildcards(names);
  const Text setting = BackupSettingName(names);
  if (words.size() == 1 && words[0] == "off") {
    BulletinCommit commit(names);
    FileStatus status;
    CheckFileCall(CurrentFileServices().Status(setting.bytes(), status), StopPlace::AdminCommand);
    if (status.kind == EntryKind::File) DeleteFile(setting);
    commit.Commit();
    Print(Printable("backups off for " + names.stem.bytes() +
                    ": the kept pairs stay until you delete them\n"));
    return 0;
  }
  int keep = kDefaultBackupCount;
  if (words.empty() || words[0] != "on" || (words.size() != 1 && words.size() != 3) ||
      (words.size() == 3 && words[1] != "--keep")) {
    StopAdmin("backups: on [--keep N] or off");
  }
  if (words.size() == 3) {
    const std::size_t count = NumberOf(words[2]);
    if (count < 1 || count > 999999) StopAdmin("backups: --keep takes 1 to 999999");
    keep = static_cast<int>(count);
  }
  BulletinCommit commit(names);
  // Written beside its place and renamed over it, so that a commit of the
  // door never reads half a setting; what a killed run of this left goes first.
  const std::string directory = DirectoryPart(setting.bytes());
  std::vector<std::string> entries;
  CheckFileCall(CurrentFileServices().List(WhereOf(directory), entries), StopPlace::AdminCommand);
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
    CheckFileCall(renamed, StopPlace::AdminCommand);
  }
  commit.Commit();
  Print(Printable("backups on for " + names.stem.bytes() + ": every commit keeps the pair it " +
                  "replaces, the last " + std::to_string(keep) + "\n"));
  return 0;
}

}  // namespace

std::vector<std::string> LeftoversOf(const BulletinNames& place) {
  const std::string stem = place.stem.bytes();
  const std::string directory = DirectoryPart(stem);
  std::vector<std::string> names;
  const FileFault fault = CurrentFileServices().List(WhereOf(directory), names);
  if (fault != FileFault::None) StopAdmin(WhereOf(directory) + ": " + FileFaultMessage(fault));
  std::vector<std::string> leftovers;
  for (const std::string& name : names) {
    for (const std::string& bulletin :
         {place.ansi.bytes(), place.ascii.bytes(), BackupSettingName(place).bytes()}) {
      if (IsLeftoverOf(name, std::string_view(bulletin).substr(directory.size()))) {
        leftovers.push_back(directory + name);
      }
    }
  }
  return leftovers;
}

int RunChangeCommand(const BulletinNames& place, const std::string& command,
                     const std::vector<std::string>& words) {
  if (command == "remove") return RemoveCommand(place, words);
  if (command == "restore") return RestoreCommand(place, words);
  return BackupsCommand(place, words);
}

}  // namespace corvanto
