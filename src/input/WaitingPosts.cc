#include "input/WaitingPosts.h"

#include <vector>

#include "input/AnswerFile.h"
#include "platform/ChildProgram.h"
#include "platform/HostStop.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// How long an entry another node posts now is waited for, a second at a
// time so that the host's stop is seen meanwhile: longer than its door
// waits for the bulletins' lock and runs.
constexpr int kClaimWaitSeconds = 90;

// Claims the entry, waiting for another node that holds it, so that the
// entries go into the bulletins in the order they were saved.
bool ClaimInTurn(const std::string& room, const std::string& name, WaitingClaim& claim,
                 WaitingPostsResult& result) {
  if (const std::string problem = EntryPlaceProblem(room, name); !problem.empty()) {
    LogLine("passed over " + name + ", set aside: " + problem);
    ++result.setAside;
    return false;
  }
  for (int second = 0; second < kClaimWaitSeconds && !HostStopRequested(); ++second) {
    if (ClaimWaitingEntry(room, name, claim, 1)) return true;
    FileStatus status;
    if (CurrentFileServices().Status(room + name, status) != FileFault::None ||
        status.kind != EntryKind::Directory) {
      return false;  // posted meanwhile by the node that held it
    }
  }
  return false;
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

enum class PostOutcome { Posted, Failed, Skipped, SetAside };

// Takes a bad entry out of the order for good, so that the later ones are
// posted; one whose state cannot be written is passed over all the same.
void SetAside(const WaitingClaim& claim, const std::string& problem) {
  const FileFault fault = SetWaitingEntryAside(claim, problem);
  LogLine("set aside " + claim.name + ": " + problem +
          (fault == FileFault::None
               ? std::string(" (corvanto-admin waiting drop removes it)")
               : std::string(" (its ") + kWaitingStateName +
                     " could not be written: " + FileFaultMessage(fault) + ")"));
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
      // A door that used the answer up before its entry could go.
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
    case EntryContent::Waiting:
      break;
  }
  const std::string entry = EntryForLog(claim.name, article);
  if (HostStopRequested()) {
    LogLine("left waiting " + entry + ": the host asked to stop");
    return PostOutcome::Failed;
  }
  std::string output;
  const int status = RunChildProgramHolding(door, claim.Directory(), article.doorTail, claim.lock,
                                            streams, &output);
  LogProgramOutput("the door's output for " + claim.name, output);
  if (status == 0 && (article.doorKeepsAnswer || !AnswerStillThere(claim))) {
    LogLine("posted " + entry);
    (void)RemoveWaitingEntry(claim);
    ++result.posted;
    return PostOutcome::Posted;
  }
  result.failedStatus = status;
  LogLine("left waiting " + entry + ": " +
          (status < 0    ? "the door " + door + " could not be started"
           : status == 0 ? std::string("the door kept the answer file")
                         : "the door ended with status " + std::to_string(status)));
  return PostOutcome::Failed;
}

}  // namespace

std::string EntryForLog(const std::string& name, const WaitingArticle& article) {
  return name + " by " + CallerTextForLog(article.poster) + ", " +
         CallerTextForLog(SubjectOf(article.answer));
}

WaitingPostsResult PostWaitingArticles(const std::string& room, const std::string& door,
                                       WaitingClaim* own, const std::string& only,
                                       ChildStreams doorStreams) {
  WaitingPostsResult result;
  const std::vector<std::string> names = WaitingEntryNames(room);
  bool failed = false;
  for (const std::string& name : names) {
    if (!only.empty() && name != only) continue;
    const bool isOwn = own && own->held && name == own->name;
    if (failed) {
      ++result.leftWaiting;
      continue;
    }
    WaitingClaim claim;
    if (isOwn) {
      claim = *own;
      own->held = false;
    } else if (!ClaimInTurn(room, name, claim, result)) {
      continue;  // another node posted it, or posts it still
    }
    const PostOutcome outcome = PostClaimed(claim, door, doorStreams, result);
    ReleaseWaitingEntry(claim);
    if (outcome == PostOutcome::Posted && isOwn) result.ownPosted = true;
    if (outcome == PostOutcome::SetAside && isOwn) result.ownSetAside = true;
    if (outcome == PostOutcome::Failed) {
      failed = true;
      ++result.leftWaiting;
    }
  }
  if (own) ReleaseWaitingEntry(*own);
  return result;
}

}  // namespace corvanto
