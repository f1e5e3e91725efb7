#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"

namespace corvanto {

/// `trail [--refused] [--last N]`: the board's trail (PostingTrail), oldest
/// first, one line an entry: when, posted or refused, the caller's name,
/// where from (the address, else the node's directory), the subject or why.
/// --refused lists the refusals alone; --last N the newest N. A board
/// without a trail says so. Stops through the tool's stop when the trail
/// cannot be read.
int RunTrailCommand(const BoardPlace& place, const std::vector<std::string>& words);

/// What `check` tells of the board's rules file (kRulesExtension): why it
/// cannot be read, or which line is no rule, with "no caller can post" as
/// corvanto-post then refuses every post; and of the board's trail, that
/// it is no regular file (a link, a FIFO: no post is kept in it, and under
/// a day's limit no caller can post). Nothing where both serve or are
/// missing.
std::vector<std::string> RulesFindings(const BoardPlace& place);

}  // namespace corvanto
