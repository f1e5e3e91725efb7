#include "input/BoardSettings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// A settings file is a few lines: anything larger is not one.
constexpr std::size_t kSettingsLimit = 1 << 16;

// Every name a settings line may have.
constexpr std::string_view kKnownSettings[] = {kTextfilesSetting, kMachinesSetting, kHoldSetting,
                                               kNotifySetting, kLogSetting};

// What the settings file's editor may put before its first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `line` without its comment: from a "#" that starts it or follows a blank.
// A "#" inside a word stays, as a directory's name may hold one.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) {
      return line.substr(0, at);
    }
  }
  return line;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The bytes of a settings file, or why they cannot be read.
struct SettingsBytes {
  std::optional<std::string> bytes;  // nothing: missing, or `problem`
  std::string problem;
};

// The bytes of the settings file `name`; nothing, with the problem, when it
// cannot be read, or, unless `mustExist`, is missing (then without one).
SettingsBytes ReadSettingsFile(const std::string& name, bool mustExist) {
  FileServices& files = CurrentFileServices();
  const std::string shown = NativeFileName(name);
  FileStatus status;
  FileFault fault = files.Status(name, status);
  if (fault == FileFault::None && status.kind == EntryKind::Missing) {
    fault = FileFault::FileNotFound;
    if (!mustExist) return {};
  }
  if (fault == FileFault::PathNotFound && !mustExist) return {};
  if (fault != FileFault::None) {
    return {std::nullopt, "the settings file " + shown + ": " + FaultReason(fault)};
  }
  if (status.kind != EntryKind::File || status.length > std::int64_t{kSettingsLimit}) {
    return {std::nullopt, "the settings file " + shown + " is not a file of settings"};
  }
  std::string bytes;
  FileHandle handle;
  if (fault = files.Open(name, FileMode::Read, handle); fault == FileFault::None) {
    bytes.assign(kSettingsLimit + 1, '\0');
    std::size_t had = 0, got = 0;
    do {
      fault = files.Read(handle, bytes.data() + had, bytes.size() - had, got);
      had += got;
    } while (fault == FileFault::None && got > 0 && had < bytes.size());
    bytes.resize(had);
    const FileFault closed = files.Close(handle);
    if (fault == FileFault::None) fault = closed;
  }
  if (fault != FileFault::None) {
    return {std::nullopt, "the settings file " + shown + ": " + FaultReason(fault)};
  }
  return {std::move(bytes), {}};
}

// The value of `wanted` in the settings `bytes` of the file `shown`.
ConfiguredReading SettingIn(const std::string& bytes, const std::string& shown,
                            std::string_view wanted) {
  std::optional<ConfiguredValue> found;
  std::size_t number = 0;
  for (std::size_t at = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
       at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line =
        Trimmed(WithoutComment(std::string_view(bytes).substr(at, end - at)));
    const std::string where = shown + " line " + std::to_string(++number);
    at = end + 1;
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return {std::nullopt, where + ": not a setting (name = value)"};
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (std::find(std::begin(kKnownSettings), std::end(kKnownSettings), name) ==
        std::end(kKnownSettings)) {
      std::string known;
      for (const std::string_view setting : kKnownSettings) {
        known += (known.empty() ? "" : ", ") + std::string(setting);
      }
      return {std::nullopt,
              where + ": unknown setting " + std::string(name) + " (known: " + known + ")"};
    }
    if (name != wanted) continue;
    if (value.empty()) {
      return {std::nullopt, where + ": " + std::string(name) + " has no value"};
    }
    std::vector<std::string> overridden;
    if (found) {
      overridden = std::move(found->overridden);
      overridden.push_back(found->origin + ": " + std::string(name) + " is set again at line " +
                           std::to_string(number) + ", which holds");
    }
    found = ConfiguredValue{std::string(value), where, std::move(overridden)};
  }
  return {std::move(found), {}};
}

// The value of the setting `name`: the environment variable `variable`,
// when set and not empty, else the settings file's line.
ConfiguredReading Configured(const char* variable, std::string_view name) {
  if (const char* given = variable ? std::getenv(variable) : nullptr;
      given != nullptr && *given != '\0') {
    return {ConfiguredValue{given, variable, {}}, {}};
  }
  const char* named = std::getenv(kSettingsVariable);
  const bool mustExist = named != nullptr && *named != '\0';
  const std::string file = mustExist ? std::string(named) : SystemSettingsFile();
  const SettingsBytes read = ReadSettingsFile(file, mustExist);
  if (!read.bytes) return {std::nullopt, read.problem};
  return SettingIn(*read.bytes, NativeFileName(file), name);
}

}  // namespace

ConfiguredReading ConfiguredTextfiles() {
  return Configured(kTextfilesVariable, kTextfilesSetting);
}

std::string ConfiguredLogFile() {
  const ConfiguredReading log = Configured(kLogVariable, kLogSetting);
  return log.value ? log.value->value : std::string();
}

MachinesReading ConfiguredOneMachine() {
  const ConfiguredReading machines = Configured(kMachinesVariable, kMachinesSetting);
  if (!machines.value) return {false, machines.problem};
  const ConfiguredValue& given = *machines.value;
  if (given.value == "several") return {false, {}};
  if (given.value == "one") return {true, {}};
  return {false, given.origin + ": " + kMachinesSetting + " is " + given.value +
                     ", which is neither one nor several"};
}

HoldReading ConfiguredHold() {
  const ConfiguredReading hold = Configured(kHoldVariable, kHoldSetting);
  if (!hold.value) return {false, hold.problem};
  const ConfiguredValue& given = *hold.value;
  if (given.value == "off") return {false, {}};
  if (given.value == "on") return {true, {}};
  return {false, given.origin + ": " + kHoldSetting + " is " + given.value +
                     ", which is neither on nor off"};
}

ConfiguredReading ConfiguredNotify() { return Configured(nullptr, kNotifySetting); }

}  // namespace corvanto
