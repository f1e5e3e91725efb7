#include "post/DoorTail.h"

namespace corvanto {
namespace {

const std::string kTextfilesSwitch = "/TXTFILES(";
const std::string kKeepCaseSwitch = "/KEEPCASE";

std::string UpperCased(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

bool IsAbsoluteDosName(const std::string& value) {
  if (!value.empty() && (value[0] == '\\' || value[0] == '/')) return true;
  return value.size() >= 2 && value[1] == ':' &&
         ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
}

// A value that runs to the end of the tail (no ")") would take in a
// switch added after it; a ")" ends it where it ended before.
std::string WithOpenValueClosed(std::string tail) {
  const std::size_t open = tail.rfind('(');
  if (open != std::string::npos && tail.find(')', open) == std::string::npos) tail += ')';
  return tail;
}

// The door looks for switches anywhere in the upper-cased tail, for
// "HELP" and "?" too, and ends a value at the first ")".
bool CanStandInTail(const std::string& name) {
  const std::string upper = UpperCased(name);
  return upper.find_first_of(")?/") == std::string::npos && upper.find("HELP") == std::string::npos;
}

}  // namespace

std::string JoinDoorArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (index > 0) tail += ' ';
    tail += arguments[index];
  }
  return tail;
}

std::string DoorTailOf(const std::vector<std::string>& arguments) {
  const std::string tail = JoinDoorArguments(arguments);
  if (UpperCased(tail).find(kKeepCaseSwitch) != std::string::npos) return tail;
  const std::string closed = WithOpenValueClosed(tail);
  return closed.empty() ? kKeepCaseSwitch : closed + " " + kKeepCaseSwitch;
}

std::optional<std::string> TailForOtherDirectory(const std::string& tail,
                                                 const std::string& startName) {
  const std::size_t found = UpperCased(tail).rfind(kTextfilesSwitch);
  if (found != std::string::npos) {
    const std::size_t valueStart = found + kTextfilesSwitch.size();
    const std::size_t close = tail.find(')', valueStart);
    const std::string value = tail.substr(
        valueStart, close == std::string::npos ? std::string::npos : close - valueStart);
    // An empty value is the root, "\", of the current drive.
    if (value.empty() || IsAbsoluteDosName(value)) return tail;
    if (!CanStandInTail(startName)) return std::nullopt;
    return tail.substr(0, valueStart) + startName + tail.substr(valueStart);
  }
  if (!CanStandInTail(startName)) return std::nullopt;
  std::string result = WithOpenValueClosed(tail);
  if (!result.empty()) result += ' ';
  return result + kTextfilesSwitch + startName + ")";
}

}  // namespace corvanto
