#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"

namespace corvanto {

/// corvanto-admin waiting [post [ENTRY] | drop ENTRY]: lists the articles
/// that wait beside the bulletins to be posted (oldest first: the entry,
/// when it was saved, the poster, the body lines, the subject), posts them
/// now with the door beside the tool (every one in order, or ENTRY alone),
/// or drops one. Gives the exit status: 1 when a post left an article
/// waiting; a bad entry or one another process holds stops the tool. With
/// `dryRun`, post and drop tell which entries they would take and change
/// nothing.
int RunWaitingCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun);

/// The check's sentences about the waiting room: how many articles wait,
/// and each entry whose saving never ended. None when nothing waits.
std::vector<std::string> WaitingFindings(const BoardPlace& names);

}  // namespace corvanto
