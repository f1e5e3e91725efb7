#include "web/WebPages.h"

#include <algorithm>
#include <cstdio>
#include <memory>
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

constexpr std::int64_t kFirstRead = 16 * 1024;          // read past the newest page's articles
constexpr std::int64_t kChunk = 4 * 1024 * 1024;        // a whole refresh reads this much at once
constexpr std::int64_t kReadLimit = 256 * 1024 * 1024;  // no run of articles read is longer
constexpr std::size_t kMostNew = 1000;                  // more new articles: all pages again
constexpr std::string_view kStateTitle = "corvanto-pages 1";
// The number of the newest older page of a board that had none.
constexpr std::int64_t kFirstSerial = 1000000;
// The older pages a whole refresh draws before it flushes them in one pass.
constexpr std::size_t kFlushBatch = 64;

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

  // Asks for the new bytes to go to the disk, so that the flushes of
  // several files overlap.
  void StartFlush() {
    if (open_ && problem_.empty()) (void)Failed(files_.StartFlushToDisk(handle_));
  }

  // Puts the new file in the old one's place, on the disk first unless
  // `flush` is false (the state, which a refresh reads whole or not at
  // all); gives what kept it from it.
  std::string Place(bool flush) {
    if (!open_ || !problem_.empty()) return Abandon();
    open_ = false;
    const FileFault flushed = flush ? files_.FlushToDisk(handle_) : FileFault::None;
    const FileFault closed = files_.Close(handle_);
    if (Failed(flushed) || Failed(closed) || Failed(files_.Rename(temporary_, name_))) {
      (void)files_.Remove(temporary_);
      return problem_;
    }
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

// What the state keeps of each article of the newest page: enough to know
// it again.
struct Stored {
  std::uint64_t hash = 0;
  std::int64_t length = 0;
  friend bool operator==(const Stored&, const Stored&) = default;
};

// And of each older page: where it stands and how much it holds.
struct OlderPage {
  std::int64_t serial = 0;
  std::int64_t count = 0;  // its articles
  std::int64_t bytes = 0;  // theirs in the bulletin
};

// What the pages hold, as the state file records it.
struct PagesState {
  std::string made;   // the bulletins' stamp
  std::string shown;  // the bulletin shown: ANSI or ASCII
  std::uint64_t setting = 0;
  std::int64_t headerEnd = 0;
  std::int64_t closing = 0;  // the bytes after the last article
  std::vector<Stored> newest;
  std::vector<OlderPage> older;  // newest first, numbered one below the other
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
                     std::to_string(state.closing) + "\n";
  for (const Stored& article : state.newest) {
    text += "newest " + Hex(article.hash) + " " + std::to_string(article.length) + "\n";
  }
  for (const OlderPage& page : state.older) {
    text += "older " + std::to_string(page.serial) + " " + std::to_string(page.count) + " " +
            std::to_string(page.bytes) + "\n";
  }
  return text;
}

bool Number(const std::string& text, std::int64_t& value) {
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::stoll(text);
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= line.size();) {
    std::size_t blank = line.find(' ', at);
    if (blank == std::string::npos) blank = line.size();
    words.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

// Reads one line of the state into `state`; false for one that is not.
bool TakeStateLine(const std::string& line, PagesState& state) {
  const std::size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
  const std::vector<std::string> values = Words(value);
  if (word == "made") state.made = value;
  if (word == "shown") state.shown = value;
  if (word == "setting") state.setting = std::strtoull(value.c_str(), nullptr, 16);
  if (word == "header") return Number(value, state.headerEnd);
  if (word == "closing") return Number(value, state.closing);
  if (word == "newest") {
    Stored article{std::strtoull(values[0].c_str(), nullptr, 16), 0};
    state.newest.push_back(article);
    return values.size() == 2 && values[0].size() == 16 &&
           Number(values[1], state.newest.back().length) && state.newest.back().length > 0;
  }
  if (word == "older") {
    OlderPage page;
    if (values.size() != 3 || !Number(values[0], page.serial) || !Number(values[1], page.count) ||
        !Number(values[2], page.bytes) || page.count <= 0 || page.bytes <= 0 ||
        (!state.older.empty() && page.serial != state.older.back().serial - 1)) {
      return false;
    }
    state.older.push_back(page);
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
  for (std::size_t at = kStateTitle.size() + 1; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    if (!TakeStateLine(bytes.substr(at, end - at), state)) return false;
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

// The articles of a page, whose bytes lie in `bytes`.
std::vector<PageArticle> PageArticlesOf(const std::string& bytes,
                                        const std::vector<BulletinArticle>& articles) {
  std::vector<PageArticle> shown;
  shown.reserve(articles.size());
  for (const BulletinArticle& article : articles) {
    shown.push_back(
        {ArticleId(article.text),
         std::string_view(bytes).substr(static_cast<std::size_t>(article.start),
                                        static_cast<std::size_t>(article.end - article.start))});
  }
  return shown;
}

// Draws one page of `articles`, whose bytes lie in `bytes`, beside its
// place, on its way to the disk; Place puts it there.
std::unique_ptr<QuietReplacement> DrawPage(FileServices& files, const std::string& name,
                                           const std::string& bytes,
                                           const std::vector<BulletinArticle>& articles,
                                           const PageOptions& options) {
  auto page = std::make_unique<QuietReplacement>(files, name);
  WriteArticlesPage(PageArticlesOf(bytes, articles), options, *page);
  page->StartFlush();
  return page;
}

// The options of the older page `serial`: it links to the newest page and,
// unless it is the oldest, to the page below it, which is all it names, so
// that only a change of its own articles or of the oldest page writes it
// again.
PageOptions OlderPageOptions(const RefreshInput& input, std::int64_t serial, bool oldest) {
  PageOptions options;
  options.title = input.setting.title;
  options.note = "Older articles";
  options.made = input.stamp;
  options.links.push_back({std::string(kPageFileName), "Newest articles"});
  if (!oldest) options.links.push_back({OlderPageName(serial - 1), "Older articles"});
  return options;
}

// Draws the older page `serial` beside its place.
std::unique_ptr<QuietReplacement> DrawOlderPage(FileServices& files, const RefreshInput& input,
                                                std::int64_t serial, bool oldest,
                                                const std::string& bytes,
                                                const std::vector<BulletinArticle>& articles) {
  return DrawPage(files, input.setting.directory + OlderPageName(serial), bytes, articles,
                  OlderPageOptions(input, serial, oldest));
}

// Writes the older page `serial`, on the disk before it is renamed into place.
std::string WriteOlderPage(FileServices& files, const RefreshInput& input, std::int64_t serial,
                           bool oldest, const std::string& bytes,
                           const std::vector<BulletinArticle>& articles) {
  return DrawOlderPage(files, input, serial, oldest, bytes, articles)->Place(true);
}

// Writes the newest page, the feed and the state: what every refresh writes.
std::string WriteNewest(FileServices& files, const RefreshInput& input, const PagesState& state,
                        const std::string& bytes, const std::vector<BulletinArticle>& newest) {
  PageOptions options;
  options.title = input.setting.title;
  options.feedLink = std::string(kFeedFileName);
  options.made = input.stamp;
  if (!state.older.empty()) {
    options.links.push_back({OlderPageName(state.older.front().serial), "Older articles"});
  }
  const std::string& directory = input.setting.directory;
  QuietReplacement page(files, directory + std::string(kPageFileName));
  WriteArticlesPage(PageArticlesOf(bytes, newest), options, page);
  page.StartFlush();  // on its way to the disk while the feed is made
  QuietReplacement feed(files, directory + std::string(kFeedFileName));
  const FeedOptions feedOptions{
      input.setting.title, input.setting.baseUrl, std::string(kFeedFileName), input.setting.key,
      AtomTimeNow(),       kDefaultFeedEntries,   std::string(kPageFileName)};
  WriteFeedOf(newest, feedOptions, feed);
  feed.StartFlush();
  std::string problem = page.Place(true);
  const std::string feedProblem = feed.Place(true);
  if (problem.empty()) problem = feedProblem;
  // The directory is not flushed after the renames: what a power cut can
  // take is this refresh's renames alone, in the order they were made (the
  // state's last), which leaves the pages and the state that were there,
  // each whole, and the next refresh writes them again from the bulletins.
  if (!problem.empty()) return problem;  // the state stays as the pages were
  QuietReplacement stateFile(files, directory + std::string(kPagesStateName));
  stateFile.Put(StateText(state));
  return stateFile.Place(false);
}

// A whole refresh: the bulletin read a run of whole articles at a time, each
// run closed before its pages are written; the newest page gets the newest
// articles, and each older page the next kPageArticles, numbered down from
// `newestSerial`. A page is written once the next one begins, as only then
// is it known whether one lies below it.
class WholePages {
 public:
  WholePages(FileServices& files, const RefreshInput& input, std::int64_t newestSerial)
      : files_(files), input_(input), newestSerial_(newestSerial) {
    state_.made = input.stamp;
    state_.shown = input.shown;
    state_.setting = SettingHash(input.setting);
  }

  RefreshDone Write() {
    SweepLeftovers();
    if (!input_.bulletin.empty()) {
      if (RefreshDone done = ReadAll(); !done.problem.empty()) return done;
    }
    if (!pending_.empty()) Seal();
    WriteHeld(true);
    PlaceDrawn();
    // The older pages' renames reach the disk before the state that names
    // them: a power cut leaves each page the state names whole.
    if (problem_.empty() && !state_.older.empty()) {
      const FileFault flushed = files_.FlushDirectory(WhereOf(input_.setting.directory));
      if (flushed != FileFault::None) {
        problem_ = ShownFileName(input_.setting.directory) + ": " + FileFaultMessage(flushed);
      }
    }
    if (!problem_.empty()) return {problem_, false};
    problem_ = WriteNewest(files_, input_, state_, newestBytes_, newest_);
    if (problem_.empty()) RemoveOtherPages();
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
        return {ShownFileName(input_.bulletin) + ": " + FaultReason(fault), true};
      }
      const bool atEnd = static_cast<std::int64_t>(data.size()) < size ||
                         offset + static_cast<std::int64_t>(data.size()) >= input_.length;
      const std::string bytes = offset == 0 ? data : header_ + data;
      const std::int64_t shift =
          offset - (offset == 0 ? 0 : static_cast<std::int64_t>(header_.size()));
      const std::size_t withText = taken_ < kDefaultFeedEntries ? kDefaultFeedEntries - taken_ : 0;
      ReadArticles read = ArticlesOf(bytes, input_.bulletin, withText);
      if (offset == 0) {
        header_ = data.substr(0, static_cast<std::size_t>(read.headerEnd));
        state_.headerEnd = read.headerEnd;
      }
      std::size_t usable = read.articles.size();
      if (!atEnd && usable > 0) --usable;  // it may go on past what was read
      if (!atEnd && usable == 0) {
        if (size >= kReadLimit) {
          return {ShownFileName(input_.bulletin) + ": an article too long to show", false};
        }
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

  // The older page gathered so far is done: the one held before it has a
  // page below it now, and is written.
  void Seal() {
    WriteHeld(false);
    const std::int64_t serial = newestSerial_ - static_cast<std::int64_t>(state_.older.size());
    if (serial < 1 && problem_.empty()) problem_ = "more older pages than can be numbered";
    state_.older.push_back({serial, static_cast<std::int64_t>(pending_.size()),
                            static_cast<std::int64_t>(pendingBytes_.size())});
    held_.swap(pending_);
    heldBytes_.swap(pendingBytes_);
    pending_.clear();
    pendingBytes_.clear();
  }

  // Draws the page held, the last one the state lists so far; a batch of
  // them drawn is flushed and put in place.
  void WriteHeld(bool oldest) {
    if (held_.empty() || !problem_.empty()) return;
    drawn_.push_back(
        DrawOlderPage(files_, input_, state_.older.back().serial, oldest, heldBytes_, held_));
    held_.clear();
    heldBytes_.clear();
    if (drawn_.size() >= kFlushBatch) PlaceDrawn();
  }

  // The pages drawn went on their way to the disk as each was closed:
  // their flushes, one after the other, wait for one commit of the
  // file system's journal rather than one each, and each page is renamed
  // into place only once it is on the disk.
  void PlaceDrawn() {
    for (std::unique_ptr<QuietReplacement>& page : drawn_) {
      const std::string problem = problem_.empty() ? page->Place(true) : page->Abandon();
      if (problem_.empty()) problem_ = problem;
    }
    drawn_.clear();
  }

  // What a refresh that was killed left of the files it was writing: the
  // web directory holds a few thousand pages of a big board, so only a
  // whole refresh looks through it.
  void SweepLeftovers() {
    std::vector<std::string> entries;
    if (files_.List(WhereOf(input_.setting.directory), entries) != FileFault::None) return;
    for (const std::string& entry : entries) {
      // An older page's leftover is named after that page.
      const std::size_t page = entry.find(".html.");
      const std::string older = entry.starts_with(kOlderPagePrefix) && page != std::string::npos
                                    ? entry.substr(0, page + 5)
                                    : std::string();
      bool leftover = !older.empty() && IsLeftoverOf(entry, older);
      for (const std::string_view name : {kPageFileName, kFeedFileName, kPagesStateName}) {
        leftover = leftover || IsLeftoverOf(entry, name);
      }
      if (leftover) (void)files_.Remove(input_.setting.directory + entry);
    }
  }

  // The older pages of an earlier refresh that the board no longer has.
  void RemoveOtherPages() {
    std::vector<std::string> entries;
    if (files_.List(WhereOf(input_.setting.directory), entries) != FileFault::None) return;
    const std::int64_t oldest = state_.older.empty() ? 1 : state_.older.back().serial;
    const std::int64_t newest = state_.older.empty() ? 0 : state_.older.front().serial;
    for (const std::string& entry : entries) {
      if (!entry.starts_with(kOlderPagePrefix) || !entry.ends_with(".html")) continue;
      const std::string serial =
          entry.substr(kOlderPagePrefix.size(), entry.size() - kOlderPagePrefix.size() - 5);
      std::int64_t number = 0;
      if (Number(serial, number) && number >= oldest && number <= newest) continue;
      (void)files_.Remove(input_.setting.directory + entry);
    }
  }

  FileServices& files_;
  const RefreshInput& input_;
  std::int64_t newestSerial_;
  PagesState state_;
  std::string header_;
  std::string newestBytes_;
  std::vector<BulletinArticle> newest_;
  std::string pendingBytes_;  // the older page being gathered
  std::vector<BulletinArticle> pending_;
  std::string heldBytes_;  // the one before it, to be written
  std::vector<BulletinArticle> held_;
  std::vector<std::unique_ptr<QuietReplacement>> drawn_;  // older pages not yet in place
  std::size_t taken_ = 0;
  std::string problem_;
};

// A refresh after posts: the bulletin follows on from the state when its
// newest articles stand above the newest one the state knows and the only
// ones gone are the oldest. Reads the bulletin's head, and its tail only
// where the oldest page changes; all of it before anything is written.
class FollowingPages {
 public:
  FollowingPages(FileServices& files, const RefreshInput& input, PagesState state)
      : files_(files), input_(input), state_(std::move(state)) {}

  // `follows` false: the bulletin does not follow on, and nothing was written.
  RefreshDone Write(bool& follows) {
    RefreshDone done;
    follows = ReadHead(done);
    if (!done.problem.empty()) return done;
    follows = follows && FindNew();
    if (!follows) return done;
    std::vector<BulletinArticle> newest(read_.articles.begin(),
                                        read_.articles.begin() + static_cast<long>(shown_));
    std::string tail;
    std::vector<BulletinArticle> oldest;
    if (rewriteOldest_ && !ReadOldest(tail, oldest, done)) {
      follows = !done.problem.empty();
      return done;
    }
    if (input_.unchanged && !input_.unchanged()) return {"", false, true};
    state_.made = input_.stamp;
    state_.closing = closing_;
    state_.newest.clear();
    for (const BulletinArticle& article : newest) state_.newest.push_back(StoredOf(article));
    if (rewriteOldest_) {
      done.problem = WriteOlderPage(files_, input_, state_.older.back().serial, true, tail, oldest);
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
        done = {ShownFileName(input_.bulletin) + ": " + FaultReason(fault), true};
        return true;
      }
      atEnd_ = static_cast<std::int64_t>(head_.size()) >= input_.length ||
               static_cast<std::int64_t>(head_.size()) < want;
      read_ = ArticlesOf(head_, input_.bulletin, kDefaultFeedEntries);
      if (read_.headerEnd != state_.headerEnd) return false;
      usable_ = read_.articles.size();
      if (!atEnd_ && usable_ > 0) --usable_;
      fresh_ = 0;
      while (fresh_ < usable_ && StoredOf(read_.articles[fresh_]) != state_.newest.front())
        ++fresh_;
      const bool found = fresh_ < usable_;
      if (found && (fresh_ + state_.newest.size() <= usable_ || atEnd_)) break;
      if (atEnd_ || want >= kReadLimit) return false;
      want *= 2;
    }
    return fresh_ <= kMostNew;
  }

  // The first count of new articles on top with which the rest follows on:
  // an article posted again just as it was matches the one before it, so
  // each place where the state's newest article stands is tried in turn.
  bool FindNew() {
    const PagesState original = state_;
    for (; fresh_ < usable_ && fresh_ <= kMostNew; ++fresh_) {
      if (StoredOf(read_.articles[fresh_]) != original.newest.front()) continue;
      state_ = original;
      removed_.clear();
      rewriteOldest_ = false;
      if (DropOldest() && KeptNewest()) return true;
    }
    return false;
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
    for (const OlderPage& page : state_.older) gone += page.bytes;
    articleEnd_ = state_.headerEnd + articleBytes;
    while (gone > 0 && !state_.older.empty()) {
      OlderPage& page = state_.older.back();
      if (gone < page.bytes) {
        page.bytes -= gone;  // its newest articles are left
        gone = 0;
        rewriteOldest_ = true;
        break;
      }
      gone -= page.bytes;
      removed_.push_back(page.serial);
      state_.older.pop_back();
      // The page that is the oldest now names none below it.
      rewriteOldest_ = !state_.older.empty();
    }
    while (gone > 0 && !state_.newest.empty()) {
      gone -= state_.newest.back().length;
      state_.newest.pop_back();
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

  // Reads the articles of the oldest page from the bulletin's end.
  bool ReadOldest(std::string& tail, std::vector<BulletinArticle>& oldest, RefreshDone& done) {
    OlderPage& page = state_.older.back();
    std::string bytes;
    if (const FileFault fault =
            ReadRange(files_, input_.bulletin, articleEnd_ - page.bytes, page.bytes, bytes);
        fault != FileFault::None) {
      done = {ShownFileName(input_.bulletin) + ": " + FaultReason(fault), true};
      return false;
    }
    tail = head_.substr(0, static_cast<std::size_t>(state_.headerEnd)) + bytes;
    oldest = ArticlesOf(tail, input_.bulletin, 0).articles;
    std::int64_t sum = 0;
    for (const BulletinArticle& article : oldest) sum += article.end - article.start;
    if (oldest.empty() || static_cast<std::int64_t>(oldest.size()) > page.count ||
        sum != page.bytes) {
      return false;
    }
    page.count = static_cast<std::int64_t>(oldest.size());
    return true;
  }

  // Moves the oldest kPageArticles of the newest page to a new older page.
  std::string SealOldestOf(std::vector<BulletinArticle>& newest) {
    const bool first = state_.older.empty();
    const std::int64_t serial = first ? kFirstSerial : state_.older.front().serial + 1;
    const auto from = newest.end() - kPageArticles;
    std::vector<BulletinArticle> page(from, newest.end());
    newest.erase(from, newest.end());
    std::int64_t bytes = 0;
    for (const BulletinArticle& article : page) bytes += article.end - article.start;
    state_.older.insert(state_.older.begin(),
                        {serial, static_cast<std::int64_t>(page.size()), bytes});
    state_.newest.resize(newest.size());
    return WriteOlderPage(files_, input_, serial, first, head_, page);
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
  bool rewriteOldest_ = false;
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
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(
        size - static_cast<std::int64_t>(bytes.size()), static_cast<std::int64_t>(block.size())));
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

std::vector<std::string> StatePageNames(FileServices& files, const std::string& directory) {
  PagesState state;
  std::vector<std::string> names;
  if (!ReadState(files, directory, state)) return names;
  for (const OlderPage& page : state.older) names.push_back(OlderPageName(page.serial));
  return names;
}

RefreshDone WritePages(FileServices& files, const RefreshInput& input) {
  PagesState state;
  const bool known = ReadState(files, input.setting.directory, state);
  // A whole refresh keeps the numbers of the pages where it can.
  const std::int64_t newestSerial =
      known && !state.older.empty() ? state.older.front().serial : kFirstSerial;
  if (!input.whole && !input.bulletin.empty() && known && state.shown == input.shown &&
      state.setting == SettingHash(input.setting)) {
    bool follows = false;
    FollowingPages following(files, input, std::move(state));
    RefreshDone done = following.Write(follows);
    if (follows || done.again) return done;
  }
  WholePages whole(files, input, newestSerial);
  return whole.Write();
}

}  // namespace corvanto
