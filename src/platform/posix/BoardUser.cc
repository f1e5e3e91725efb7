#include "platform/BoardUser.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "platform/posix/FaultFromErrno.h"
#include "platform/posix/SystemUsers.h"

namespace corvanto {
namespace {

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string ParentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The directory that tells whose the board is: `path` itself or, where it
// is missing, the nearest directory above it that exists (whoever may
// write there may make the board's directory).
bool DecidingDirectory(std::string& path, struct stat& status) {
  for (;;) {
    if (::stat(path.c_str(), &status) == 0) return true;
    if ((errno != ENOENT && errno != ENOTDIR) || path == "." || path == "/") return false;
    path = ParentOf(path);
  }
}

// The groups this process holds now, sorted.
std::vector<gid_t> HeldGroups() {
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return {};
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgroups(count, groups.data()) != count) return {};
  std::sort(groups.begin(), groups.end());
  return groups;
}

// Whether the process is `user` and its groups alone, with no way back to
// root: real, effective and saved ids alike.
bool IsWhollyUser(const SystemUser& user, std::vector<gid_t> groups) {
#ifdef __linux__
  uid_t real = 0, effective = 0, saved = 0;
  gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
  if (::getresuid(&real, &effective, &saved) != 0 ||
      ::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 || real != user.uid ||
      effective != user.uid || saved != user.uid || realGroup != user.group ||
      effectiveGroup != user.group || savedGroup != user.group) {
    return false;
  }
#else
  if (::getuid() != user.uid || ::geteuid() != user.uid || ::getgid() != user.group ||
      ::getegid() != user.group) {
    return false;
  }
#endif
  std::sort(groups.begin(), groups.end());
  if (HeldGroups() != groups) return false;
  return ::setuid(0) != 0 && ::seteuid(0) != 0;
}

// Takes `user`'s groups, group and user for good: nothing, or the reason
// where any step fails or did not take.
std::optional<std::string> BecomeUser(const SystemUser& user) {
  const std::vector<gid_t> groups = GroupsOf(user);
  // Called as root, setgid and setuid set the real, effective and saved ids.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user.group) != 0 ||
      ::setuid(user.uid) != 0) {
    return std::strerror(errno);
  }
  if (!IsWhollyUser(user, groups)) return "the new ids did not all take";
  return std::nullopt;
}

BoardUser Refusal(std::string problem) {
  BoardUser refused;
  refused.step = BoardUserStep::Refused;
  refused.problem = std::move(problem);
  return refused;
}

// A board of root's is worked as root where nobody else may plant a file
// in its directory.
BoardUser RootsBoard(const std::string& board, const std::string& deciding,
                     const struct stat& status) {
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0) return BoardUser{};
  if (deciding == board) {
    return Refusal("the board's directory " + board + " is root's and its group or others may " +
                   "write it (mode " + ModeText(status.st_mode) + "), so what they plant there " +
                   "could steer root: chmod go-w " + ShellWord(board) + " mends it");
  }
  return Refusal("the board's directory " + board + " does not exist, and " + deciding +
                 " above it is root's and its group or others may write it (mode " +
                 ModeText(status.st_mode) + "): make the board's directory first (mkdir -p " +
                 ShellWord(board) + ")");
}

}  // namespace

bool RunsAsRoot() { return ::geteuid() == 0; }

std::string RunningUserName() { return UserName(::geteuid()); }

BoardUser WorkAsBoardUser(const std::string& directory) {
  if (!RunsAsRoot()) return BoardUser{};
  std::string path;
  if (HostPath(directory, path) != FileFault::None) return BoardUser{};  // a drive letter
  std::string board = ShownFileName(directory);
  while (board.size() > 1 && board.back() == '/') board.pop_back();
  std::string deciding = board;
  struct stat status {};
  // A directory root cannot look at (a lost mount) holds nothing to work on.
  if (!DecidingDirectory(deciding, status)) return BoardUser{};
  if (status.st_uid == 0) return RootsBoard(board, deciding, status);
  const std::optional<SystemUser> user = FindSystemUser(status.st_uid);
  if (!user) {
    return Refusal("the board's directory " + deciding + " belongs to user " +
                   std::to_string(status.st_uid) +
                   ", whom /etc/passwd does not name, and root works on a board only as its "
                   "user: chown USER " +
                   ShellWord(deciding) + " mends it, USER being the board's user");
  }
  if (const std::optional<std::string> failure = BecomeUser(*user)) {
    return Refusal("root could not become the board's user " + user->name + " for " + deciding +
                   ": " + *failure);
  }
  BoardUser switched;
  switched.step = BoardUserStep::Switched;
  switched.name = user->name;
  if (::access(".", R_OK | X_OK) != 0) {
    const std::string current = CurrentDirectory();
    switched.currentDirectoryProblem = "the board's user " + user->name +
                                       " may not read the current directory " +
                                       (current.empty() ? std::string(".") : current);
  }
  return switched;
}

namespace {

// The owner of the first entry of `path` and all within it (no link
// followed) that is not `owner`; `owner` when there is none.
uid_t ForeignOwner(const std::string& path, uid_t owner, bool& directory) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return owner;
  directory = S_ISDIR(status.st_mode);
  if (status.st_uid != owner) return status.st_uid;
  std::vector<std::string> pending;
  if (directory) pending.push_back(path);
  while (!pending.empty()) {
    const std::string at = pending.back();
    pending.pop_back();
    DIR* listing = ::opendir(at.c_str());
    if (listing == nullptr) continue;
    uid_t found = owner;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string inner = at + "/" + name;
      struct stat innerStatus {};
      if (::lstat(inner.c_str(), &innerStatus) != 0) continue;
      if (innerStatus.st_uid != owner) {
        found = innerStatus.st_uid;
        break;
      }
      if (S_ISDIR(innerStatus.st_mode)) pending.push_back(inner);
    }
    ::closedir(listing);
    if (found != owner) return found;
  }
  return owner;
}

}  // namespace

std::string NotTheBoardUsers(const std::string& name, const std::string& boardDirectory) {
  std::string boardPath, path;
  if (HostPath(boardDirectory, boardPath) != FileFault::None ||
      HostPath(name, path) != FileFault::None) {
    return "";
  }
  struct stat board {};
  if (::stat(boardPath.c_str(), &board) != 0 || board.st_uid == 0) return "";
  bool directory = false;
  const uid_t foreign = ForeignOwner(path, board.st_uid, directory);
  if (foreign == board.st_uid) return "";
  const std::string user = UserName(board.st_uid);
  return (directory ? "it or what it holds is " : "") + UserName(foreign) +
         "'s, not the board's user " + user + "'s: chown " + (directory ? "-R " : "") +
         ShellWord(user) + ": " + ShellWord(ShownFileName(name)) + " mends it";
}

}  // namespace corvanto
