#include "web/WebPages.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "bulletin/BulletinArticles.h"
#include "platform/Clock.h"
#include "textio/ByteHash.h"
#include "textio/RunLog.h"
#include "web/NewsFeed.h"
#include "web/WebPage.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

constexpr std::int64_t kFirstRead = 256 * 1024;         // read past the newest page's articles
constexpr std::int64_t kChunk = 4 * 1024 * 1024;        // a whole refresh reads this much at once
constexpr std::int64_t kReadLimit = 256 * 1024 * 1024;  // no run of articles read is longer
constexpr std::size_t kMostNew = 1000;                  // more new articles: all pages again
constexpr std::string_view kStateTitle = "corvanto-pages 1";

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
    if (problem_.empty()) problem_ = ShownFileName(name_) + ": " + FileFaultMessage(fault);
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

// What the state keeps of each article: enough to know it again.
struct Stored {
  std::uint64_t hash = 0;
  std::int64_t length = 0;
  friend bool operator==(const Stored&, const Stored&) = default;
};

struct OlderPage {
  std::int64_t serial = 0;
  std::vector<Stored> articles;  // newest first
};

// What the pages hold, as the state file records it.
struct PagesState {
  std::string made;   // the bulletins' stamp
  std::string shown;  // the bulletin shown
  std::uint64_t setting = 0;
  std::int64_t headerEnd = 0;
  std::int64_t closing = 0;  // the bytes after the last article
  std::vector<Stored> newest;
  std::vector<OlderPage> older;  // newest first
};

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t SettingHash(const WebSetting& setting) { return Fnv1a64(WebSettingText(setting)); }

std::int64_t Sum(const std::vector<Stored>& articles) {
  std::int64_t sum = 0;
  for (const Stored& article : articles) sum += article.length;
  return sum;
}

Stored StoredOf(const BulletinArticle& article) {
  return {article.text.hash, article.end - article.start};
}

std::string StateText(const PagesState& state) {
  std::string text = std::string(kStateTitle) + "\nmade " + state.made + "\nshown " + state.shown +
                     "\nsetting " + Hex(state.setting) + "\nheader " +
                     std::to_string(state.headerEnd) + "\nclosing " +
                     std::to_string(state.closing) + "\nnewest\n";
  const auto add = [&](const std::vector<Stored>& articles) {
    for (const Stored& article : articles) {
      text += Hex(article.hash) + " " + std::to_string(article.length) + "\n";
    }
  };
  add(state.newest);
  for (const OlderPage& page : state.older) {
    text += "older " + std::to_string(page.serial) + "\n";
    add(page.articles);
  }
  return text;
}

bool Number(const std::string& text, std::int64_t& value) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::stoll(text);
  return true;
}

// Reads one line of the state into `state`; false for one that is not.
bool TakeStateLine(const std::string& line, PagesState& state, std::vector<Stored>*& into) {
  const std::size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (word == "made") state.made = value;
  if (word == "shown") state.shown = value;
  if (word == "setting") state.setting = std::strtoull(value.c_str(), nullptr, 16);
  if (word == "header") return Number(value, state.headerEnd);
  if (word == "closing") return Number(value, state.closing);
  if (word == "newest") into = &state.newest;
  if (word == "older") {
    state.older.push_back({});
    into = &state.older.back().articles;
    return Number(value, state.older.back().serial);
  }
  if (word.size() == 16 && word.find_first_not_of("0123456789abcdef") == std::string::npos) {
    Stored article{std::strtoull(word.c_str(), nullptr, 16), 0};
    if (into == nullptr || !Number(value, article.length) || article.length <= 0) return false;
    into->push_back(article);
  }
  return true;
}

// The state of the web files in `directory`; false where there is none that
// can be read.
bool ReadState(FileServices& files, const std::string& directory, PagesState& state) {
  std::string bytes;
  FileStatus status;
  const std::string name = directory + std::string(kPagesStateName);
  if (files.Status(name, status) != FileFault::None || status.kind != EntryKind::File ||
      ReadRange(files, name, 0, status.length, bytes) != FileFault::None ||
      !bytes.starts_with(std::string(kStateTitle) + "\n")) {
    return false;
  }
  std::vector<Stored>* into = nullptr;
  for (std::size_t at = kStateTitle.size() + 1; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    if (!TakeStateLine(bytes.substr(at, end - at), state, into)) return false;
    at = end + 1;
  }
  return true;
}

// The articles of a run of bulletin bytes, read as the door reads them;
// the first `withText` are read with their text.
struct ReadArticles {
  std::vector<BulletinArticle> articles;
  std::int64_t headerEnd = 0;
  std::int64_t closingStart = 0;
};

ReadArticles ArticlesOf(const std::string& bytes, const std::string& name, std::size_t withText) {
  ArticleReader reader(bytes, name, ArticleReader::Keep::Ids);
  ReadArticles read;
  read.headerEnd = reader.headerEnd();
  BulletinArticle article;
  while (reader.Next(article, read.articles.size() < withText ? ArticleReader::Keep::Text
                                                               : ArticleReader::Keep::Ids)) {
    read.articles.push_back(article);
  }
  read.closingStart = reader.closingStart();
  return read;
}

std::string OlderPageName(std::int64_t serial) {
  return std::string(kOlderPagePrefix) + std::to_string(serial) + ".html";
}

// Writes one page of `articles`, whose bytes lie in `bytes`.
std::string WritePage(FileServices& files, const std::string& name, const std::string& bytes,
                      const std::vector<BulletinArticle>& articles, const PageOptions& options) {
  std::vector<PageArticle> shown;
  shown.reserve(articles.size());
  for (const BulletinArticle& article : articles) {
    shown.push_back({ArticleId(article.text),
                     std::string_view(bytes).substr(static_cast<std::size_t>(article.start),
                                                    static_cast<std::size_t>(article.end -
                                                                             article.start))});
  }
  QuietReplacement page(files, name);
  WriteArticlesPage(shown, options, page);
  return page.Commit();
}

PageOptions OlderOptions(const RefreshInput& input) {
  PageOptions options;
  options.title = input.setting.title;
  options.note = "Older articles";
  options.made = input.stamp;
  options.links.push_back({std::string(kPageFileName), "Newest articles"});
  return options;
}

// Writes the newest page, the feed and the state: what every refresh writes.
std::string WriteNewest(FileServices& files, const RefreshInput& input, const PagesState& state,
                        const std::string& bytes, const std::vector<BulletinArticle>& newest) {
  PageOptions options;
  options.title = input.setting.title;
  options.feedLink = std::string(kFeedFileName);
  options.made = input.stamp;
  for (const OlderPage& page : state.older) {
    options.links.push_back({OlderPageName(page.serial),
                             "Older articles, page " + std::to_string(page.serial)});
  }
  const std::string& directory = input.setting.directory;
  std::string problem =
      WritePage(files, directory + std::string(kPageFileName), bytes, newest, options);
  QuietReplacement feed(files, directory + std::string(kFeedFileName));
  const FeedOptions feedOptions{input.setting.title,       input.setting.baseUrl,
                                std::string(kFeedFileName), input.setting.key,
                                AtomTimeNow(),              kDefaultFeedEntries,
                                std::string(kPageFileName)};
  WriteFeedOf(newest, feedOptions, feed);
  const std::string feedProblem = feed.Commit();
  if (problem.empty()) problem = feedProblem;
  if (!problem.empty()) return problem;  // the state stays as the pages were
  QuietReplacement stateFile(files, directory + std::string(kPagesStateName));
  stateFile.Put(StateText(state));
  return stateFile.Commit();
}

// A whole refresh: the bulletin read a run of whole articles at a time, each
// run closed before its pages are written; the newest page gets the newest
// articles, and each older page the next kPageArticles, written under a
// name of its own until the count of pages is known.
class WholePages {
 public:
  WholePages(FileServices& files, const RefreshInput& input) : files_(files), input_(input) {
    state_.made = input.stamp;
    state_.shown = input.bulletin;
    state_.setting = SettingHash(input.setting);
  }

  RefreshDone Write() {
    if (!input_.bulletin.empty()) {
      if (RefreshDone done = ReadAll(); !done.problem.empty()) return done;
    }
    if (!pending_.empty()) Seal();
    // The older pages are numbered from the oldest, as later ones count on.
    const std::int64_t count = static_cast<std::int64_t>(sealed_.size());
    for (std::int64_t at = 0; at < count; ++at) {
      const std::string to = input_.setting.directory + OlderPageName(count - at);
      if (Keep(files_.Rename(sealed_[static_cast<std::size_t>(at)], to), to)) break;
      state_.older[static_cast<std::size_t>(at)].serial = count - at;
    }
    if (!problem_.empty()) return {problem_, false};
    problem_ = WriteNewest(files_, input_, state_, newestBytes_, newest_);
    if (problem_.empty()) RemoveOtherPages(count);
    return {problem_, false};
  }

 private:
  // Reads the bulletin through, run by run; a read fault or a run that
  // never ends stops it.
  RefreshDone ReadAll() {
    std::int64_t offset = 0;
    std::int64_t size = kChunk;
    for (;;) {
      std::string data;
      if (const FileFault fault = ReadRange(files_, input_.bulletin, offset, size, data);
          fault != FileFault::None) {
        return {ShownFileName(input_.bulletin) + ": " + FileFaultMessage(fault), true};
      }
      const bool atEnd = static_cast<std::int64_t>(data.size()) < size ||
                         offset + static_cast<std::int64_t>(data.size()) >= input_.length;
      const std::string bytes = offset == 0 ? data : header_ + data;
      const std::int64_t shift = offset - (offset == 0 ? 0 : static_cast<std::int64_t>(header_.size()));
      const std::size_t withText = taken_ < kDefaultFeedEntries ? kDefaultFeedEntries - taken_ : 0;
      ReadArticles read = ArticlesOf(bytes, input_.bulletin, withText);
      if (offset == 0) {
        header_ = data.substr(0, static_cast<std::size_t>(read.headerEnd));
        state_.headerEnd = read.headerEnd;
      }
      std::size_t usable = read.articles.size();
      if (!atEnd && usable > 0) --usable;  // it may go on past what was read
      if (!atEnd && usable == 0) {
        if (size >= kReadLimit) return {ShownFileName(input_.bulletin) + ": an article too long to show", false};
        size *= 2;
        continue;
      }
      for (std::size_t at = 0; at < usable; ++at) Take(bytes, read.articles[at]);
      if (!problem_.empty()) return {problem_, false};
      if (atEnd) {
        state_.closing = input_.length - (read.closingStart + shift);
        return {};
      }
      offset = read.articles[usable - 1].end + shift;
      size = kChunk;
    }
  }

  void Take(const std::string& bytes, BulletinArticle article) {
    std::string& into = newest_.size() < kNewestShown ? newestBytes_ : pendingBytes_;
    const std::int64_t length = article.end - article.start;
    into.append(bytes, static_cast<std::size_t>(article.start), static_cast<std::size_t>(length));
    article.end = static_cast<std::int64_t>(into.size());
    article.start = article.end - length;
    ++taken_;
    if (&into == &newestBytes_) {
      state_.newest.push_back(StoredOf(article));
      newest_.push_back(std::move(article));
      return;
    }
    article.lines.clear();
    pending_.push_back(std::move(article));
    if (pending_.size() == kPageArticles) Seal();
  }

  // Writes the older page gathered so far under a name of its own.
  void Seal() {
    if (!problem_.empty()) return;
    const std::string name = input_.setting.directory + std::string(kOlderPagePrefix) + "new-" +
                             std::to_string(sealed_.size()) + ".html";
    OlderPage page;
    for (const BulletinArticle& article : pending_) page.articles.push_back(StoredOf(article));
    problem_ = WritePage(files_, name, pendingBytes_, pending_, OlderOptions(input_));
    sealed_.push_back(name);
    state_.older.push_back(std::move(page));
    pending_.clear();
    pendingBytes_.clear();
  }

  bool Keep(FileFault fault, const std::string& name) {
    if (fault == FileFault::None) return false;
    problem_ = ShownFileName(name) + ": " + FileFaultMessage(fault);
    return true;
  }

  // The older pages of an earlier refresh that the board no longer has.
  void RemoveOtherPages(std::int64_t count) {
    std::vector<std::string> entries;
    if (files_.List(WhereOf(input_.setting.directory), entries) != FileFault::None) return;
    for (const std::string& entry : entries) {
      if (!entry.starts_with(kOlderPagePrefix) || !entry.ends_with(".html")) continue;
      const std::string serial =
          entry.substr(kOlderPagePrefix.size(), entry.size() - kOlderPagePrefix.size() - 5);
      std::int64_t number = 0;
      if (Number(serial, number) && number >= 1 && number <= count) continue;
      (void)files_.Remove(input_.setting.directory + entry);
    }
  }

  FileServices& files_;
  const RefreshInput& input_;
  PagesState state_;
  std::string header_;
  std::string newestBytes_;
  std::vector<BulletinArticle> newest_;
  std::string pendingBytes_;
  std::vector<BulletinArticle> pending_;
  std::vector<std::string> sealed_;  // newest first, under their own names
  std::size_t taken_ = 0;
  std::string problem_;
};

// A refresh after posts: the bulletin follows on from the state when its
// newest articles stand above the newest one the state knows and the only
// ones gone are the oldest. Reads the bulletin's head, and its tail only
// where an older page lost articles; all of it before anything is written.
class FollowingPages {
 public:
  FollowingPages(FileServices& files, const RefreshInput& input, PagesState state)
      : files_(files), input_(input), state_(std::move(state)) {}

  // `follows` false: the bulletin does not follow on, and nothing was written.
  RefreshDone Write(bool& follows) {
    RefreshDone done;
    follows = ReadHead(done);
    if (!done.problem.empty()) return done;
    follows = follows && DropOldest() && KeptNewest();
    if (!follows) return done;
    std::vector<BulletinArticle> newest(read_.articles.begin(),
                                        read_.articles.begin() + static_cast<long>(shown_));
    const bool rewriteOldest = oldestChanged_ && !state_.older.empty();
    std::string tail;
    std::vector<BulletinArticle> oldest;
    if (rewriteOldest && !ReadOldest(tail, oldest, done)) {
      follows = done.problem.empty() ? false : follows;
      return done;
    }
    if (input_.unchanged && !input_.unchanged()) return {"", false, true};
    state_.made = input_.stamp;
    state_.closing = closing_;
    state_.newest.clear();
    for (const BulletinArticle& article : newest) state_.newest.push_back(StoredOf(article));
    if (rewriteOldest) {
      const std::string name = input_.setting.directory + OlderPageName(state_.older.back().serial);
      done.problem = WritePage(files_, name, tail, oldest, OlderOptions(input_));
    }
    while (done.problem.empty() && newest.size() >= kNewestShown + kPageArticles) {
      done.problem = SealOldestOf(newest);
    }
    if (done.problem.empty()) done.problem = WriteNewest(files_, input_, state_, head_, newest);
    if (!done.problem.empty()) return done;
    for (const std::int64_t serial : removed_) {
      (void)files_.Remove(input_.setting.directory + OlderPageName(serial));
    }
    return done;
  }

 private:
  // Reads the head of the bulletin until it holds the newest article that
  // the state knows and those after it on the newest page.
  bool ReadHead(RefreshDone& done) {
    if (state_.newest.empty()) return false;
    std::int64_t want = state_.headerEnd + Sum(state_.newest) + kFirstRead;
    for (;;) {
      if (const FileFault fault = ReadRange(files_, input_.bulletin, 0, want, head_);
          fault != FileFault::None) {
        done = {ShownFileName(input_.bulletin) + ": " + FileFaultMessage(fault), true};
        return true;
      }
      atEnd_ = static_cast<std::int64_t>(head_.size()) >= input_.length ||
               static_cast<std::int64_t>(head_.size()) < want;
      read_ = ArticlesOf(head_, input_.bulletin, kDefaultFeedEntries);
      if (read_.headerEnd != state_.headerEnd) return false;
      usable_ = read_.articles.size();
      if (!atEnd_ && usable_ > 0) --usable_;
      fresh_ = 0;
      while (fresh_ < usable_ && StoredOf(read_.articles[fresh_]) != state_.newest.front()) ++fresh_;
      const bool found = fresh_ < usable_;
      if (found && (fresh_ + state_.newest.size() <= usable_ || atEnd_)) break;
      if (atEnd_ || want >= kReadLimit) return false;
      want *= 2;
    }
    return fresh_ <= kMostNew;
  }

  // Takes the articles that went from the bottom off the oldest pages: the
  // bytes of the articles tell how many.
  bool DropOldest() {
    std::int64_t articleBytes = 0;
    if (atEnd_) {
      articleBytes = read_.closingStart - read_.headerEnd;
      closing_ = static_cast<std::int64_t>(head_.size()) - read_.closingStart;
    } else {
      closing_ = state_.closing;
      articleBytes = input_.length - closing_ - state_.headerEnd;
    }
    std::int64_t gone = Sum(state_.newest) - articleBytes;
    for (std::size_t at = 0; at < fresh_; ++at) gone += StoredOf(read_.articles[at]).length;
    for (const OlderPage& page : state_.older) gone += Sum(page.articles);
    articleEnd_ = state_.headerEnd + articleBytes;
    while (gone > 0) {
      std::vector<Stored>* from = &state_.newest;
      if (!state_.older.empty()) {
        if (state_.older.back().articles.empty()) {
          removed_.push_back(state_.older.back().serial);
          state_.older.pop_back();
          oldestChanged_ = false;
          continue;
        }
        from = &state_.older.back().articles;
        oldestChanged_ = true;
      }
      if (from->empty()) return false;
      gone -= from->back().length;
      from->pop_back();
    }
    if (!state_.older.empty() && state_.older.back().articles.empty()) {
      removed_.push_back(state_.older.back().serial);
      state_.older.pop_back();
      oldestChanged_ = false;
    }
    return gone == 0;
  }

  // The articles of the state's newest page that are kept stand in the
  // head after the new ones, as they were.
  bool KeptNewest() {
    const std::size_t kept = state_.newest.size();
    if (fresh_ + kept > usable_) return false;
    for (std::size_t at = 0; at < kept; ++at) {
      if (StoredOf(read_.articles[fresh_ + at]) != state_.newest[at]) return false;
    }
    if (atEnd_ && state_.older.empty() && usable_ != fresh_ + kept) return false;
    shown_ = fresh_ + kept;
    return true;
  }

  // Reads the articles left on the oldest page from the bulletin's end.
  bool ReadOldest(std::string& tail, std::vector<BulletinArticle>& oldest, RefreshDone& done) {
    const std::vector<Stored>& left = state_.older.back().articles;
    const std::int64_t length = Sum(left);
    std::string bytes;
    if (const FileFault fault =
            ReadRange(files_, input_.bulletin, articleEnd_ - length, length, bytes);
        fault != FileFault::None) {
      done = {ShownFileName(input_.bulletin) + ": " + FileFaultMessage(fault), true};
      return false;
    }
    tail = head_.substr(0, static_cast<std::size_t>(state_.headerEnd)) + bytes;
    oldest = ArticlesOf(tail, input_.bulletin, 0).articles;
    if (oldest.size() != left.size()) return false;
    for (std::size_t at = 0; at < left.size(); ++at) {
      if (StoredOf(oldest[at]) != left[at]) return false;
    }
    return true;
  }

  // Moves the oldest kPageArticles of the newest page to a new older page.
  std::string SealOldestOf(std::vector<BulletinArticle>& newest) {
    const std::int64_t serial = state_.older.empty() ? 1 : state_.older.front().serial + 1;
    const auto first = newest.end() - kPageArticles;
    std::vector<BulletinArticle> page(first, newest.end());
    newest.erase(first, newest.end());
    OlderPage older{serial, {}};
    for (const BulletinArticle& article : page) older.articles.push_back(StoredOf(article));
    state_.older.insert(state_.older.begin(), std::move(older));
    state_.newest.resize(newest.size());
    return WritePage(files_, input_.setting.directory + OlderPageName(serial), head_, page,
                     OlderOptions(input_));
  }

  FileServices& files_;
  const RefreshInput& input_;
  PagesState state_;
  std::string head_;
  ReadArticles read_;
  bool atEnd_ = false;
  std::size_t usable_ = 0;  // the articles of the head read whole
  std::size_t fresh_ = 0;   // the new ones, on top
  std::size_t shown_ = 0;   // those the newest page shows now
  std::int64_t closing_ = 0;
  std::int64_t articleEnd_ = 0;  // where the last article ends in the bulletin
  bool oldestChanged_ = false;
  std::vector<std::int64_t> removed_;  // the older pages whose articles all went
};

}  // namespace

FileFault ReadRange(FileServices& files, const std::string& name, std::int64_t offset,
                    std::int64_t size, std::string& bytes) {
  bytes.clear();
  FileHandle handle;
  if (const FileFault fault = files.Open(name, FileMode::Read, handle); fault != FileFault::None) {
    return fault;
  }
  FileFault fault = offset > 0 ? files.Seek(handle, offset) : FileFault::None;
  std::string block(static_cast<std::size_t>(std::min<std::int64_t>(size, 1024 * 1024)), '\0');
  while (fault == FileFault::None && static_cast<std::int64_t>(bytes.size()) < size) {
    std::size_t got = 0;
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(size - static_cast<std::int64_t>(bytes.size()),
                               static_cast<std::int64_t>(block.size())));
    fault = files.Read(handle, block.data(), wanted, got);
    if (fault != FileFault::None || got == 0) break;
    bytes.append(block.data(), got);
  }
  const FileFault closed = files.Close(handle);
  return fault != FileFault::None ? fault : closed;
}

std::string StateStamp(FileServices& files, const std::string& directory) {
  PagesState state;
  return ReadState(files, directory, state) ? state.made : "";
}

RefreshDone WritePages(FileServices& files, const RefreshInput& input) {
  PagesState state;
  if (!input.whole && !input.bulletin.empty() &&
      ReadState(files, input.setting.directory, state) && state.shown == input.bulletin &&
      state.setting == SettingHash(input.setting)) {
    bool follows = false;
    FollowingPages following(files, input, std::move(state));
    RefreshDone done = following.Write(follows);
    if (follows || done.again) return done;
  }
  WholePages whole(files, input);
  return whole.Write();
}

}  // namespace corvanto
