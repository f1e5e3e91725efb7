/*
 * Decides whether a caller may post news, gives one wording to the caller and another to the log,
 * and lets an article be saved only within the board's limits. Open must come first, since it sets
 * the rules, the caller's facts and the address that the other methods read. WhyRefused then runs
 * Check over the line, level, address and name, and over the counts when asked. SaveWithinLimits
 * counts afresh at the moment of saving, because the earlier count may be out of date once the
 * article is typed. Refusals and saved articles go to the trail, from which later calls take their
 * count for the day.
 */
#include "post/PostingGate.h"

#include "bulletin/BulletinArticles.h"
#include "input/PosterIdentity.h"
#include "input/PostingTrail.h"
#include "input/WaitingArticles.h"
#include "platform/CallerInput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "post/DropFile.h"
#include "post/PostStop.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// The name this program and the door post under when nobody is named,
// and the mark of the drop file this program wrote: no caller types them.
const std::string kOwnNames[] = {kDefaultPosterName, std::string(kOwnDorInfoMark)};

// How long a named proxy may take over each byte of its PROXY line.
constexpr int kProxyByteMilliseconds = 5000;

// Adds "s" for any count but 1: 1 gives "1 article", 0 gives "0 articles".
std::string Plural(int count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The PROXY line that the proxy sends before the caller's first byte; its
// bytes are read one at a time, so the caller's own stay on the line.
std::string ReadProxyLine() {
  std::string line;
  // Stops at CR LF, at the length limit, or at the first read that brings no byte. What has
  // arrived by then is returned as it is, so ProxiedAddress must judge incomplete lines too. The
  // time limit is for each byte, not for the whole line.
  while (line.size() < kProxyLineLimit && !line.ends_with("\r\n")) {
    char byte = 0;
    if (ReadCallerByte(kProxyByteMilliseconds, byte) != CallerRead::Byte) break;
    line += byte;
  }
  return line;
}

// How many of the articles that the ANSI bulletin keeps were posted by
// `name`, as its boxes' posted-by rows show them.
int KeptArticlesOf(const BulletinNames& board, const std::string& name) {
  FileStatus status;
  // With no bulletin file to read, the count is 0 and only waiting articles weigh on the poster.
  if (CurrentFileServices().Status(board.ansi.bytes(), status) != FileFault::None ||
      status.kind != EntryKind::File) {
    return 0;
  }
  ArticleReader reader(board.ansi.bytes(), ArticleReader::Keep::Fields);
  int held = 0;
  BulletinArticle article;
  while (reader.Next(article)) {
    if (article.recognised && SameCallerName(article.box.poster, name)) ++held;
  }
  return held;
}

}  // namespace

// Must run before anything else reads from the caller, because a proxy's line comes first on the
// connection. The proxies are matched only after the rules are combined, so those given as options
// count as well as those in the board's file.
void PostingGate::Open(const BulletinNames& board, const PostingRules& options,
                       const CallerFacts& facts, bool readingOnly) {
  board_ = board;
  facts_ = facts;
  rules_ = PostingRules{};
  if (const std::optional<std::string> problem =
          ReadPostingRules(board.stem.bytes() + std::string(kRulesExtension), rules_)) {
    // RefusePost does not return, so a caller who could post never gets past rules that cannot be
    // read. A caller who only reads goes on, with the problem logged.
    if (!readingOnly) RefusePost(*problem);
    LogLine(*problem);
  }
  // The options tighten what the board's file sets.
  CombineRules(rules_, options);
  address_ = facts.peer;
  if (const std::optional<std::string> proxy = MatchingRange(rules_.proxies, facts.peer)) {
    const ProxyLine line = ProxiedAddress(ReadProxyLine());
    if (line.address) {
      address_ = *line.address;
      LogLine("the caller comes through the proxy " + facts.peer + " from " + address_);
    } else {
      // The run goes on here: Check refuses on this text before any other test. Until then
      // address_ remains the proxy's own.
      proxyProblem_ = "the proxy " + facts.peer + " sent " + line.problem;
    }
  }
}

// An empty result means the caller may go on. Otherwise the caller gets the `told` sentence, while
// the log and the trail get `reason`, which can say more, such as the banned range that matched.
std::string PostingGate::WhyRefused(const std::string& name, bool typed, GateCheck check) {
  const std::optional<GateRefusal> refusal = Check(name, typed, check);
  if (!refusal) return "";
  refused_ = true;
  const std::string from = address_.empty() ? facts_.node : address_;
  LogLine("refused " + (name.empty() ? std::string("a caller") : CallerTextForLog(name)) +
          " from " + from + ": " + refusal->reason);
  Record(kTrailRefused, name, refusal->reason);
  return refusal->told;
}

// The first test that fails decides the answer. The tests of line, level and address need no name,
// so an empty `name` skips only the name tests and still gets the others.
std::optional<GateRefusal> PostingGate::Check(const std::string& name, bool typed,
                                              GateCheck check) const {
  if (!proxyProblem_.empty()) {
    return GateRefusal{"News posting is not open to this line.", proxyProblem_};
  }
  // The level is asked for only where a drop file could have given one, and a minimum of 0 turns
  // the test off.
  if (rules_.minimumLevel && *rules_.minimumLevel > 0 && facts_.dropFile) {
    const std::string needed = std::to_string(*rules_.minimumLevel);
    if (!facts_.level) {
      return GateRefusal{
          "Posting news needs a security level of " + needed + "; the host gave none.",
          "the drop file gives no security level, and posting needs " + needed};
    }
    // The minimum is above 0 here, so the cast cannot turn a negative number into a huge one. With
    // a minimum of 20, level 19 is refused and level 20 passes.
    if (*facts_.level < static_cast<std::uint64_t>(*rules_.minimumLevel)) {
      const std::string level = std::to_string(*facts_.level);
      return GateRefusal{
          "Posting news needs a security level of " + needed + "; yours is " + level + ".",
          "security level " + level + ", below the " + needed + " that posting needs"};
    }
  }
  if (const std::optional<std::string> range = MatchingRange(rules_.bannedAddresses, address_)) {
    return GateRefusal{"News posting is closed to callers from your address.",
                       "the address " + address_ + " is banned (" + *range + ")"};
  }
  if (!name.empty()) {
    if (const std::optional<std::string> banned = MatchingName(rules_.bannedNames, name)) {
      return GateRefusal{"News posting is closed to this name.",
                         "the name is banned (" + CallerTextForLog(*banned) + ")"};
    }
    std::vector<std::string> reserved(std::begin(kOwnNames), std::end(kOwnNames));
    if (!facts_.sysopName.empty()) reserved.push_back(facts_.sysopName);
    reserved.insert(reserved.end(), rules_.reservedNames.begin(), rules_.reservedNames.end());
    // Only a typed name can be refused as reserved; a name that was not typed, even the sysop's
    // own, passes. Bans above hold for both.
    if (const std::optional<std::string> taken = MatchingName(reserved, name); typed && taken) {
      return GateRefusal{"The name " + name + " is reserved: news cannot be posted under it.",
                         "the typed name is reserved (" + CallerTextForLog(*taken) + ")"};
    }
  }
  if (check == GateCheck::Caller) return std::nullopt;
  return CheckCounts(name);
}

std::optional<GateRefusal> PostingGate::CheckCounts(const std::string& name) const {
  FileServices& files = CurrentFileServices();
  FileHandle lock;
  if (CountsSpanCalls()) {
    if (const FileFault locked = files.Lock(board_.lock.bytes(), WaitLimitSeconds(), lock);
        locked != FileFault::None) {
      RefusePost("the board's lock " + NativeFileName(board_.lock.bytes()) +
                 " cannot be taken to count the caller's posts: " + FaultReason(locked));
    }
  }
  const LimitCount count = CountLimits(name);
  // The lock is given back before RefusePost can end the run. From here on other callers may save,
  // so this answer can go stale and SaveWithinLimits does not rely on it.
  if (CountsSpanCalls()) (void)files.Unlock(lock);
  if (!count.problem.empty()) RefusePost(count.problem);
  return count.refusal;
}

// Gives a `problem` when the counting itself failed, a `refusal` when a limit is reached, and
// neither when one more article fits. The calling method takes the board's lock beforehand, as
// ReadTrail is told that it is held.
PostingGate::LimitCount PostingGate::CountLimits(const std::string& name) const {
  // The count is of articles already posted, hence >=: with a limit of 3, the third passes at a
  // count of 2 and the fourth is refused at 3.
  if (rules_.perCall && postedThisCall_ >= *rules_.perCall) {
    const std::string posted = Plural(postedThisCall_, "article");
    return {GateRefusal{"You have posted " + posted + " in this call, the most one call may post.",
                        posted + " posted in this call, the most one call may post"},
            {}};
  }
  // Each article is kept in the trail as it is saved, so those still in
  // the waiting room count for the day already.
  if (rules_.perDay && (!name.empty() || !address_.empty())) {
    std::vector<TrailEntry> entries;
    if (const FileFault fault = ReadTrail(board_, entries, TrailLock::Held);
        fault != FileFault::None) {
      return {std::nullopt, "the trail " + NativeFileName(TrailNameOf(board_)) +
                                " cannot be read: " + FaultReason(fault)};
    }
    // The first ten characters of the time text stand for the day. Record stamps entries with the
    // same TimeText, so a change to its form affects this match.
    const std::string today = TimeText(LocalTimeNow()).substr(0, 10);
    const int todayCount = PostsOnDay(entries, today, name, address_);
    if (todayCount >= *rules_.perDay) {
      const std::string posted = Plural(todayCount, "article");
      return {GateRefusal{
                  "You have posted " + posted + " today, the most one caller may post in a day.",
                  posted + " posted today, the most one caller may post a day"},
              {}};
    }
  }
  if (rules_.keptPerPoster && !name.empty()) {
    // An article that waits, or awaits the sysop, will be kept as well.
    int held = KeptArticlesOf(board_, name);
    // Four articles in the bulletin and one waiting make five, which a limit of 5 refuses.
    for (const std::string& poster : PostersStillWaiting(WaitingRoomOf(board_.waiting.bytes()))) {
      if (SameCallerName(poster, name)) ++held;
    }
    if (held >= *rules_.keptPerPoster) {
      return {GateRefusal{"You hold " + Plural(held, "article") +
                              " of the news already, the most one poster may hold.",
                          "holds " + std::to_string(held) +
                              " of the kept articles, the most one poster may"},
              {}};
    }
  }
  return {};
}

// Calls `save` at most once, and only when no limit is reached. If it returns false, the article
// is neither counted nor recorded, and the default result is returned.
GateSave PostingGate::SaveWithinLimits(const std::string& name, const std::string& subject,
                                       const std::function<bool()>& save) {
  const std::string notSaved = "The article could not be saved: nothing was posted.";
  const std::string who = CallerTextForLog(name);
  FileServices& files = CurrentFileServices();
  FileHandle lock;
  // Asked once, so that taking the lock, the TrailLock given to Record and the unlocking all
  // agree.
  const bool locking = CountsSpanCalls();
  if (locking) {
    if (const FileFault locked = files.Lock(board_.lock.bytes(), WaitLimitSeconds(), lock);
        locked != FileFault::None) {
      // Unlike CheckCounts, this does not end the run: the article is already written, so the
      // caller is told that it was not saved.
      LogLine("the article by " + who + " was not saved: the board's lock " +
              ShownFileName(board_.lock.bytes()) +
              " could not be taken to count it against the board's limits: " + FaultReason(locked));
      return {false, notSaved, 1};
    }
  }
  // Counting and saving are one step under the lock: no other caller's
  // article is counted or saved between them.
  const LimitCount count = CountLimits(name);
  GateSave result;
  if (!count.problem.empty()) {
    LogLine("the article by " + who + " was not saved: " + count.problem);
    result = {false, notSaved, 1};
  } else if (count.refusal) {
    refused_ = true;
    const std::string from = address_.empty() ? facts_.node : address_;
    const std::string reason =
        count.refusal->reason + "; the article " + CallerTextForLog(subject) + " was not saved";
    LogLine("refused " + who + " from " + from + ": " + reason);
    Record(kTrailRefused, name, reason, locking ? TrailLock::Held : TrailLock::Take);
    std::string told = count.refusal->told;
    // The sentence now follows a colon: "You have posted 3 articles" becomes "you have posted 3
    // articles". Indexing the first character needs a text that is not empty, which each refusal
    // from CountLimits has.
    told[0] = AsciiLower(told[0]);
    result = {false, "The article is not saved: " + told, kRefusedStatus};
  } else if (save()) {
    ++postedThisCall_;
    // Written before the lock is released, so that the next caller's count for the day finds this
    // article.
    Record(kTrailPosted, name, subject, locking ? TrailLock::Held : TrailLock::Take);
    result.saved = true;
  }
  if (locking) (void)files.Unlock(lock);
  return result;
}

void PostingGate::Record(const std::string& kind, const std::string& name,
                         const std::string& detail, TrailLock lock) {
  const TrailEntry entry{TimeText(LocalTimeNow()), kind, name, facts_.node, address_, detail};
  // A trail that cannot be written is only logged: the refusal or the saved article stands.
  if (const FileFault fault = AppendToTrail(board_, entry, lock); fault != FileFault::None) {
    LogLine("the trail " + ShownFileName(TrailNameOf(board_)) +
            " could not be written: " + FaultReason(fault));
  }
}

}  // namespace corvanto
