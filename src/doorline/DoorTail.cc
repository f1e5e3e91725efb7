#include "doorline/DoorTail.h"

#include "doorline/CommandLine.h"
#include "platform/DosNames.h"

namespace corvanto {
namespace {

// As the door raises its tail; a tail may be longer than a text holds.
std::string UpperCased(std::string text) {
  for (char& byte : text) byte = AsciiUpper(byte);
  return text;
}

// A value that runs to the end of the tail (no ")") would take in a
// switch added after it; a ")" ends it where it ended before.
std::string WithOpenValueClosed(std::string tail) {
  const std::size_t open = tail.rfind('(');
  if (open != std::string::npos && tail.find(')', open) == std::string::npos) tail += ')';
  return tail;
}

}  // namespace

std::string TextfilesSwitch(const std::string& directory) {
  return std::string(kTextfilesSwitch) + directory + ")";
}

bool HasTextfilesSwitch(const std::string& tail) {
  return UpperCased(tail).find(kTextfilesSwitch) != std::string::npos;
}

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
  return closed.empty() ? std::string(kKeepCaseSwitch)
                        : closed + " " + std::string(kKeepCaseSwitch);
}

std::string TailInWaitingEntry(const std::string& tail, const std::string& textfilesFromEntry,
                               const std::string& postedDate) {
  std::string result = tail;
  const std::size_t found = UpperCased(tail).rfind(kTextfilesSwitch);
  if (found != std::string::npos) {
    const std::size_t valueStart = found + kTextfilesSwitch.size();
    const std::size_t close = tail.find(')', valueStart);
    result = tail.substr(0, valueStart) + textfilesFromEntry + ")" +
             (close == std::string::npos ? std::string() : tail.substr(close + 1));
  }
  result = WithOpenValueClosed(result);
  const auto add = [&](const std::string& piece) {
    if (!result.empty()) result += ' ';
    result += piece;
  };
  if (found == std::string::npos) add(TextfilesSwitch(textfilesFromEntry));
  add(std::string(kDatedSwitch) + postedDate + ")");
  return result;
}

}  // namespace corvanto
