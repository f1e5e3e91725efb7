#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"

namespace corvanto {

/// corvanto-admin edit N|@ID [--from FILE]: replaces one article's subject
/// and body in every bulletin that holds it, its poster, date and every
/// other byte of both bulletins kept. The text is the subject on the first
/// line and the body after it, in UTF-8; without --from it is edited in the
/// program that $VISUAL or $EDITOR names (split at blanks, started without
/// a shell, on a file in a directory of the user's own), FILE "-" is
/// standard input. The new text follows a caller's rules: a subject of
/// kSubjectLimit bytes at most, long body lines wrapped as the caller's
/// editor wraps them, kCallerBodyLines lines at most, a body, no control
/// characters and only characters that CP437 has; the bulletins change
/// under the lock through the door's commit, and only when the article
/// still stands there as it was read. With `dryRun` it tells what would
/// change and changes nothing.
int RunEditCommand(const BoardPlace& place, const std::vector<std::string>& words, bool dryRun);

}  // namespace corvanto
