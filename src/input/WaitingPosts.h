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
  bool ownPosted = false;  // the entry of `own` was posted
  int failedStatus = 0;    // the status of the door that failed (-1: it did not start)
  // The entry of `own` was set aside: no later run posts it.
  bool ownSetAside = false;
};

/// Posts the waiting entries of `room`, oldest first, each by running the
/// door program `door` inside the entry with the entry's own tail: `only`
/// (an entry's name) alone when it is not empty. `own`, when given, is an
/// entry this process holds already; it is posted in its turn, and let go
/// in any case. An entry another process holds is waited for (90 seconds at
/// most, then passed over), so the order holds across nodes; one whose
/// saving never ended is removed. An entry whose content is bad (as
/// ReadWaitingEntry refuses it) is set aside and passed over, as is one
/// set aside before; one that cannot be read now (a passing fault) stops
/// the run as a failed door does. The first door that fails (an exit status
/// other than 0, or an answer file still there unless the entry's tail
/// keeps it with /NOKILL), and a stop the host asked
/// for, leave that entry and every later one waiting. One log line for each
/// entry posted, left waiting or removed; with ChildStreams::OutputCaptured
/// the lines each door wrote (its status row) go to the log before it.
WaitingPostsResult PostWaitingArticles(const std::string& room, const std::string& door,
                                       WaitingClaim* own, const std::string& only = "",
                                       ChildStreams doorStreams = ChildStreams::Shared);

/// The log's words for an entry: its name, poster and subject.
std::string EntryForLog(const std::string& name, const WaitingArticle& article);

}  // namespace corvanto
