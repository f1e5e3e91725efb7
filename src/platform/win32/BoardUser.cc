#include "platform/BoardUser.h"

namespace corvanto {

bool RunsAsRoot() { return false; }

// Windows has no switch of a running program's account: each program works
// as the account that starts it, and a new file takes the access entries
// that its directory passes on.
BoardUser WorkAsBoardUser(const std::string& /*directory*/) { return BoardUser{}; }

std::string NotTheBoardUsers(const std::string& /*name*/, const std::string& /*boardDirectory*/) {
  return "";  // access lists, not owners: nothing here can tell
}

}  // namespace corvanto
