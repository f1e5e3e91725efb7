#include "platform/BoardUser.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace corvanto {

bool RunsAsRoot() { return false; }

std::string RunningUserName() {
  char name[257] = {};
  DWORD size = sizeof name;
  if (!::GetUserNameA(name, &size)) return "this account";
  return name;
}

// Windows has no switch of a running program's account: each program works
// as the account that starts it, and a new file takes the access entries
// that its directory passes on.
BoardUser WorkAsBoardUser(const std::string& /*directory*/) { return BoardUser{}; }

std::string NotTheBoardUsers(const std::string& /*name*/, const std::string& /*boardDirectory*/) {
  return "";  // access lists, not owners: nothing here can tell
}

}  // namespace corvanto
