#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvanto {

/// What corvanto-post is about to run, for the checks before the caller
/// types.
struct PostPlan {
  std::string door;                // the door program
  std::string arguments;           // the door's arguments as the host gave them, joined
  std::vector<std::string> tails;  // the door's command tail, then any other it may get
  std::size_t startedLength = 0;   // of the command line the host started corvanto-post with
};

/// Makes sure, before the caller is asked anything, that a post can
/// succeed: the door program is there and runs (`--version`, on the null
/// device); each tail fits the door's command line (32767 bytes, and what
/// the system passes), holds no CR, asks for no help screen, and reads as
/// the door reads it (a number the door cannot take stops the run through
/// the failure stop); the textfiles directory exists (one that does not, but
/// whose value has no ")" or is the start of an existing name there, is
/// told as a command line the host likely cut, with the length of the one
/// corvanto-post was started with); the
/// board's file system passes its locks on to other machines, unless the
/// board is said to have one (BoardLockProblem); the lock file, made where
/// it is missing, locks as the door locks it (held for no time; another
/// node's lock is no failure); a new file can be made and removed beside
/// each bulletin (under names of its own, which no commit clears), each
/// existing bulletin can be read (again under the lock, where another
/// node's replacement got in the way) and kept aside as the door's commit
/// does. The relative names are taken from the current directory. Refuses
/// the post (RefusePost) at the first check that fails.
void CheckPostCanSucceed(const PostPlan& plan);

}  // namespace corvanto
