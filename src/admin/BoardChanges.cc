#include "admin/BoardChanges.h"

#include <string_view>

#include "platform/Files.h"

namespace corvanto {
namespace {

constexpr std::size_t kTailLength = 16;

// The directory part of a DOS name, with its final separator: "" for a
// plain name.
std::string DirectoryPart(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  return separator == std::string::npos ? "" : name.substr(0, separator + 1);
}

// prefix + ".ANS." or ".ASC.", sixteen hex digits, ".TMP" or ".OLD".
bool IsLeftoverName(std::string_view name, std::string_view prefix) {
  const std::size_t length = prefix.size() + 5 + kTailLength + 4;
  if (name.size() != length || !SameDosName(name.substr(0, prefix.size()), prefix)) return false;
  const std::string_view extension = name.substr(prefix.size(), 5);
  if (!SameDosName(extension, ".ANS.") && !SameDosName(extension, ".ASC.")) return false;
  for (const char digit : name.substr(prefix.size() + 5, kTailLength)) {
    if (!((digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F'))) return false;
  }
  const std::string_view suffix = name.substr(length - 4);
  return SameDosName(suffix, ".TMP") || SameDosName(suffix, ".OLD");
}

}  // namespace

std::vector<std::string> LeftoversOf(const BoardPlace& place) {
  const std::string stem = place.Stem();
  const std::string directory = DirectoryPart(stem);
  const std::string prefix = stem.substr(directory.size());
  std::vector<std::string> names;
  const FileFault fault = CurrentFileServices().List(directory.empty() ? ".\\" : directory, names);
  if (fault != FileFault::None) StopAdmin(directory + ": " + FileFaultMessage(fault));
  std::vector<std::string> leftovers;
  for (const std::string& name : names) {
    if (IsLeftoverName(name, prefix)) leftovers.push_back(directory + name);
  }
  return leftovers;
}

int RunChangeCommand(const BoardPlace&, const std::string& command,
                     const std::vector<std::string>&) {
  StopAdmin(command + ": not built yet");
}

}  // namespace corvanto
