#pragma once

#include <string>

#include "input/WaitingArticles.h"
#include "platform/ChildProgram.h"

namespace corvanto {

/// What PostWaitingArticles did.
struct WaitingPostsResult {
  int posted = 0;          // entries that stand in the bulletins now and are gone
  int leftWaiting = 0;     // entries it came to and left waiting
  int setAside = 0;        // entries it passed over as set aside, or set aside now
  bool ownPosted = false;  // the entry of `own` stands in the bulletins
  int failedStatus = 0;    // the status of the door that failed (-1: it did not start)
  // The entry of `own` was set aside: no later run posts it.
  bool ownSetAside = false;
  int awaitingApproval = 0;          // entries passed over as awaiting the sysop's approval
  bool ownAwaitingApproval = false;  // the entry of `own` is one of them
};

/// Posts the waiting entries of `room`, oldest first, each by running the
/// door program `door` inside the entry with the entry's own tail: `only`
/// (an entry's name) alone when it is not empty. `own`, when given, is an
/// entry this process holds already: the entries before it are posted,
/// then it, and no later one (PostWaitingBacklog goes on from there); it is
/// let go in any case. An entry another process holds is waited for (90
/// seconds at most, or until the host asks to stop, then passed over), so
/// the order holds across nodes; one that another process ended meanwhile
/// (posted or dropped) is no failure; one whose saving never ended is
/// removed. An entry whose content is bad (as ReadWaitingEntry refuses it)
/// is set aside and passed over, as is one set aside before or one that
/// awaits the sysop's approval (no failure: the later ones go on); one that
/// cannot be read now (a passing fault) stops the run as a failed door
/// does. The first door that fails (an exit status other than 0, or an
/// answer file still there unless the entry's tail keeps it with /NOKILL),
/// and a stop the host asked for, leave that entry and every later one
/// waiting, recorded as held (it keeps its place). One log line for each
/// entry posted, left waiting, set aside or removed; with
/// ChildStreams::OutputCaptured the lines each door wrote (its status row)
/// go to the log before it.
WaitingPostsResult PostWaitingArticles(const std::string& room, const std::string& door,
                                       WaitingClaim* own, const std::string& only = "",
                                       ChildStreams doorStreams = ChildStreams::Shared);

/// Posts what waits in `room` after a run's own entry, oldest first, as
/// PostWaitingArticles does, but never waits for an entry another process
/// holds: that process (its own caller's run, which posts every entry
/// before its own first and then goes on here in turn) takes it and every
/// later one, so the order holds. What a run that went away left is posted
/// by the next run that comes to it.
WaitingPostsResult PostWaitingBacklog(const std::string& room, const std::string& door,
                                      ChildStreams doorStreams = ChildStreams::Shared);

/// The log's words for an entry: its name, poster and subject.
std::string EntryForLog(const std::string& name, const WaitingArticle& article);

}  // namespace corvanto
