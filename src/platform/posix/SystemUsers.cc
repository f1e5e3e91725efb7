#include "platform/posix/SystemUsers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace corvanto {
namespace {

// The fields of each line of a colon-separated system file (/etc/passwd,
// /etc/group). The programs link statically, without the name services, so
// the local files are read as they stand.
std::vector<std::vector<std::string>> ColonLines(const char* file) {
  std::vector<std::vector<std::string>> lines;
  std::FILE* stream = std::fopen(file, "re");
  if (stream == nullptr) return lines;
  std::string text;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) {
    text.append(block, got);
  }
  std::fclose(stream);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    for (std::size_t field = at;;) {
      const std::size_t colon = text.find(':', field);
      if (colon == std::string::npos || colon > end) {
        fields.push_back(text.substr(field, end - field));
        break;
      }
      fields.push_back(text.substr(field, colon - field));
      field = colon + 1;
    }
    lines.push_back(std::move(fields));
    at = end + 1;
  }
  return lines;
}

// A whole decimal number, as /etc/passwd and /etc/group write ids.
std::optional<unsigned long> IdOf(const std::string& field) {
  if (field.empty() || field.size() > 10 ||
      !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::strtoul(field.c_str(), nullptr, 10);
}

}  // namespace

std::optional<SystemUser> FindSystemUser(uid_t uid) {
  for (const std::vector<std::string>& fields : ColonLines("/etc/passwd")) {
    if (fields.size() < 4 || fields[0].empty() || IdOf(fields[2]) != uid) continue;
    const std::optional<unsigned long> group = IdOf(fields[3]);
    if (!group) continue;
    return SystemUser{fields[0], uid, static_cast<gid_t>(*group)};
  }
  return std::nullopt;
}

std::string UserName(uid_t uid) {
  const std::optional<SystemUser> user = FindSystemUser(uid);
  return user ? user->name : std::to_string(uid);
}

std::vector<gid_t> GroupsOf(const SystemUser& user) {
  std::vector<gid_t> groups{user.group};
  for (const std::vector<std::string>& fields : ColonLines("/etc/group")) {
    if (fields.size() < 4) continue;
    const std::optional<unsigned long> group = IdOf(fields[2]);
    const std::string members = "," + fields[3] + ",";
    if (!group || members.find("," + user.name + ",") == std::string::npos) continue;
    const auto id = static_cast<gid_t>(*group);
    if (std::find(groups.begin(), groups.end(), id) == groups.end()) groups.push_back(id);
  }
  return groups;
}

bool InGroup(uid_t uid, gid_t group) {
  const std::optional<SystemUser> user = FindSystemUser(uid);
  if (!user) return false;
  const std::vector<gid_t> groups = GroupsOf(*user);
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+:@%,").find(c) != std::string_view::npos;
  });
  if (plain) return path;
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace corvanto
