#include "input/WaitingPosts.h"

#include <vector>

#include "input/AnswerFile.h"
#include "platform/ChildProgram.h"
#include "platform/Clock.h"
#include "platform/HostStop.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// How long an entry another node posts now is waited for: longer than its
// door waits for the bulletins' lock and runs. The host's stop ends the
// wait sooner.
constexpr int kClaimWaitSeconds = 90;

// True for a name in the room that is no entry's directory (a link, a
// file): it is passed over, set aside, and never claimed.
bool PassedOverAsStray(const std::string& room, const std::string& name,
                       WaitingPostsResult& result) {
  const std::string problem = EntryPlaceProblem(room, name);
  if (problem.empty()) return false;
  LogLine("passed over " + name + ", set aside: " + problem);
  ++result.setAside;
  return true;
}

// Claims the entry, waiting for another node that holds it until it lets
// go. One wait holds one request for the lock however long it lasts: a
// crowd of waiters that asked anew each second would pile up requests,
// which a network file system's lock server keeps for every one of them.
bool WaitForClaim(const std::string& room, const std::string& name, WaitingClaim& claim) {
  const std::int64_t deadline = SteadyMilliseconds() + kClaimWaitSeconds * 1000;
  for (int tries = 0; tries < kClaimWaitSeconds && !HostStopRequested(); ++tries) {
    const std::int64_t left = deadline - SteadyMilliseconds();
    if (left <= 0) break;
    if (ClaimWaitingEntry(room, name, claim, static_cast<int>((left + 999) / 1000))) return true;
    FileStatus status;
    if (CurrentFileServices().LinkStatus(room + name, status) != FileFault::None ||
        status.kind != EntryKind::Directory) {
      return false;  // posted meanwhile by the node that held it
    }
  }
  return false;
}

// Claims the entry, waiting for another node that holds it, so that the
// entries go into the bulletins in the order they were saved.
bool ClaimInTurn(const std::string& room, const std::string& name, WaitingClaim& claim,
                 WaitingPostsResult& result) {
  if (PassedOverAsStray(room, name, result)) return false;
  return WaitForClaim(room, name, claim);
}

// Waits until the entry saved just before `own` is no longer held by
// another process, without posting it: that process posts every older
// entry before its own, so once it lets go the older entries are as a rule
// all posted. Each caller waits at the entry before its own, one waiter at
// each lock, rather than all of them at the oldest entry's, where each one
// that lets go wakes every waiter, which take and drop it in turn.
void WaitForTheEntryBefore(const std::string& room, const WaitingClaim& own) {
  std::string before;
  for (const std::string& name : WaitingEntryNames(room)) {
    if (name == own.name) break;
    before = name;
  }
  if (before.empty() || !EntryPlaceProblem(room, before).empty()) return;
  WaitingClaim claim;
  if (WaitForClaim(room, before, claim)) ReleaseWaitingEntry(claim);
}

enum class BacklogClaim {
  Claimed,
  PassedOver,    // no entry, or gone meanwhile
  LeftToHolder,  // another process holds it: it and every later entry are its holder's
};

// Claims the entry without waiting for another process that holds it.
BacklogClaim ClaimUnlessHeld(const std::string& room, const std::string& name, WaitingClaim& claim,
                             WaitingPostsResult& result) {
  if (PassedOverAsStray(room, name, result)) return BacklogClaim::PassedOver;
  if (ClaimWaitingEntry(room, name, claim)) return BacklogClaim::Claimed;
  FileStatus status;
  if (CurrentFileServices().LinkStatus(room + name, status) == FileFault::None &&
      status.kind == EntryKind::Directory) {
    return BacklogClaim::LeftToHolder;
  }
  return BacklogClaim::PassedOver;
}

// The subject as the door reads it: the answer's first line.
std::string SubjectOf(const std::string& answer) {
  const std::size_t end = answer.find_first_of("\r\n");
  return answer.substr(0, end);
}

bool AnswerStillThere(const WaitingClaim& claim) {
  FileStatus status;
  const std::string name = claim.Directory() + kAnswerFileName.bytes();
  return CurrentFileServices().Status(name, status) != FileFault::None ||
         status.kind != EntryKind::Missing;
}

enum class PostOutcome {
  Posted,            // by this run, now
  TakenBefore,       // its article stood already: another run posted it
  Failed,            // left waiting
  Skipped,           // nothing of it waited
  SetAside,          // passed over: its content is bad
  AwaitingApproval,  // passed over until the sysop approves or drops it
};

// Takes a bad entry out of the order for good, so that the later ones are
// posted; one whose state cannot be written is passed over all the same.
void SetAside(const WaitingClaim& claim, const std::string& problem) {
  const FileFault fault = SetWaitingEntryAside(claim, problem);
  LogLine("set aside " + claim.name + ": " + problem +
          (fault == FileFault::None ? std::string(" (corvanto-admin waiting drop removes it)")
                                    : std::string(" (its ") + kWaitingStateName +
                                          " could not be written: " + FaultReason(fault) + ")"));
}

// Leaves the claimed entry waiting, recorded as held for `why`.
PostOutcome Hold(const WaitingClaim& claim, const std::string& entry, const std::string& why) {
  LogLine("left waiting " + entry + ": " + why);
  (void)RecordEntryOutcome(claim, EntryOutcome::Held, why);
  return PostOutcome::Failed;
}

// Runs the door over the claimed entry and removes the entry once the door
// has used its answer up.
PostOutcome PostClaimed(WaitingClaim& claim, const std::string& door, ChildStreams streams,
                        WaitingPostsResult& result) {
  WaitingArticle article;
  switch (ReadWaitingEntry(claim, article)) {
    case EntryContent::Unfinished:
      LogLine("removed " + claim.name + ", an article whose saving never ended");
      (void)RemoveWaitingEntry(claim);
      return PostOutcome::Skipped;
    case EntryContent::Posted:
      // A door that used the answer up before its entry could go, or a run
      // that recorded it posted and was stopped while it removed it.
      (void)RemoveWaitingEntry(claim, EntryOutcome::Posted);
      return PostOutcome::TakenBefore;
    case EntryContent::Ended:
      (void)RemoveWaitingEntry(claim);
      return PostOutcome::Skipped;
    case EntryContent::Gone:
      return PostOutcome::Skipped;
    case EntryContent::Unreadable:
      LogLine("left waiting " + claim.name + ": " + article.problem);
      return PostOutcome::Failed;
    case EntryContent::Refused:
      SetAside(claim, article.problem);
      ++result.setAside;
      return PostOutcome::SetAside;
    case EntryContent::SetAside:
      LogLine("passed over " + claim.name + ", set aside: " + article.problem);
      ++result.setAside;
      return PostOutcome::SetAside;
    case EntryContent::AwaitingApproval:
      ++result.awaitingApproval;
      return PostOutcome::AwaitingApproval;
    case EntryContent::Waiting:
      break;
  }
  const std::string entry = EntryForLog(claim.name, article);
  if (HostStopRequested()) return Hold(claim, entry, "the host asked to stop");
  std::string output;
  const std::int64_t started = SteadyMilliseconds();
  const int status = RunChildProgramHolding(door, claim.Directory(), article.doorTail, claim.lock,
                                            streams, &output);
  LogProgramOutput("the door's output for " + claim.name, output);
  if (status == 0 && (article.doorKeepsAnswer || !AnswerStillThere(claim))) {
    LogLine("posted " + entry + "; the door ran " + std::to_string(SteadyMilliseconds() - started) +
            " ms");
    (void)RemoveWaitingEntry(claim, EntryOutcome::Posted);
    ++result.posted;
    return PostOutcome::Posted;
  }
  result.failedStatus = status;
  // Where the door told why, its own words stand beside the status.
  const std::string said = LastProgramLine(output);
  return Hold(claim, entry,
              status < 0    ? "the door " + door + " could not be started"
              : status == 0 ? std::string("the door kept the answer file")
                            : "the door ended with status " + std::to_string(status) +
                                  (said.empty() ? "" : ", saying \"" + said + "\""));
}

}  // namespace

std::string EntryForLog(const std::string& name, const WaitingArticle& article) {
  return name + " by " + CallerTextForLog(article.poster) + ", " +
         CallerTextForLog(SubjectOf(article.answer));
}

namespace {

// How a run meets an entry that another process holds.
enum class HeldEntry {
  WaitedFor,     // its turn is waited for
  LeftToHolder,  // it and every later entry are left to the process that holds it
};

WaitingPostsResult PostInOrder(const std::string& room, const std::string& door, WaitingClaim* own,
                               const std::string& only, ChildStreams doorStreams, HeldEntry held) {
  WaitingPostsResult result;
  if (own && own->held && only.empty() && held == HeldEntry::WaitedFor) {
    WaitForTheEntryBefore(room, *own);
  }
  const std::vector<std::string> names = WaitingEntryNames(room);
  bool failed = false;
  for (const std::string& name : names) {
    if (!only.empty() && name != only) continue;
    const bool isOwn = own && own->held && name == own->name;
    if (failed) {
      if (!isOwn) {
        ++result.leftWaiting;
        continue;
      }
      // The caller's own entry says why it was not posted, unless it waits
      // for the sysop all the same.
      WaitingArticle article;
      if (ReadWaitingEntry(*own, article) == EntryContent::AwaitingApproval) {
        result.ownAwaitingApproval = true;
        ++result.awaitingApproval;
      } else {
        ++result.leftWaiting;
        (void)RecordEntryOutcome(*own, EntryOutcome::Held, "an older article could not be posted");
      }
      break;
    }
    WaitingClaim claim;
    if (isOwn) {
      claim = *own;
      own->held = false;
    } else if (held == HeldEntry::LeftToHolder) {
      const BacklogClaim taken = ClaimUnlessHeld(room, name, claim, result);
      if (taken == BacklogClaim::LeftToHolder) break;  // its holder goes on from there
      if (taken == BacklogClaim::PassedOver) continue;
    } else if (!ClaimInTurn(room, name, claim, result)) {
      continue;  // another node posted it, or posts it still
    }
    const PostOutcome outcome = PostClaimed(claim, door, doorStreams, result);
    ReleaseWaitingEntry(claim);
    if (isOwn) {
      result.ownPosted = outcome == PostOutcome::Posted || outcome == PostOutcome::TakenBefore;
      result.ownSetAside = outcome == PostOutcome::SetAside;
      result.ownAwaitingApproval = outcome == PostOutcome::AwaitingApproval;
    }
    if (outcome == PostOutcome::Failed) {
      failed = true;
      ++result.leftWaiting;
    }
    // Nothing after the caller's own entry: the caller is told first.
    if (isOwn) break;
  }
  if (own) ReleaseWaitingEntry(*own);
  return result;
}

}  // namespace

WaitingPostsResult PostWaitingArticles(const std::string& room, const std::string& door,
                                       WaitingClaim* own, const std::string& only,
                                       ChildStreams doorStreams) {
  return PostInOrder(room, door, own, only, doorStreams, HeldEntry::WaitedFor);
}

WaitingPostsResult PostWaitingBacklog(const std::string& room, const std::string& door,
                                      ChildStreams doorStreams) {
  return PostInOrder(room, door, nullptr, "", doorStreams, HeldEntry::LeftToHolder);
}

}  // namespace corvanto
