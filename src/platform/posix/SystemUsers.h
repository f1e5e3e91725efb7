#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corvanto {

/// A user as /etc/passwd names it.
struct SystemUser {
  std::string name;
  uid_t uid = 0;
  gid_t group = 0;  // the primary group
};

/// The /etc/passwd entry of `uid`, read from the file as it stands: the
/// programs link statically, without the system's name services.
std::optional<SystemUser> FindSystemUser(uid_t uid);

/// The name of `uid` in /etc/passwd, or its number where none.
std::string UserName(uid_t uid);

/// `user`'s groups: its primary group first, then each group whose member
/// list in /etc/group holds its name.
std::vector<gid_t> GroupsOf(const SystemUser& user);

/// Whether the user `uid` is in `group`, as its primary group or as a
/// member; false for a user /etc/passwd does not name.
bool InGroup(uid_t uid, gid_t group);

/// `path` as one word of a shell command: as it is when it holds nothing
/// the shell reads, else in single quotes.
std::string ShellWord(const std::string& path);

}  // namespace corvanto
