#include "input/BoardSettings.h"

#include <cstdlib>
#include <string_view>

#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// A settings file is a few lines: anything larger is not one.
constexpr std::size_t kSettingsLimit = 1 << 16;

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

// The bytes of the settings file `name`; false with `problem` when it
// cannot be read, or, unless `mustExist`, is missing (then `problem` stays
// empty).
bool ReadSettingsFile(const std::string& name, bool mustExist, std::string& bytes,
                      std::string& problem) {
  FileServices& files = CurrentFileServices();
  const std::string shown = NativeFileName(name);
  FileStatus status;
  FileFault fault = files.Status(name, status);
  if (fault == FileFault::None && status.kind == EntryKind::Missing) {
    fault = FileFault::FileNotFound;
    if (!mustExist) return false;
  }
  if (fault == FileFault::PathNotFound && !mustExist) return false;
  if (fault != FileFault::None) {
    problem = "the settings file " + shown + ": " + FaultReason(fault);
    return false;
  }
  if (status.kind != EntryKind::File || status.length > std::int64_t{kSettingsLimit}) {
    problem = "the settings file " + shown + " is not a file of settings";
    return false;
  }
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
    problem = "the settings file " + shown + ": " + FaultReason(fault);
    return false;
  }
  return true;
}

// The value of `wanted` in the settings `bytes` of the file `shown`.
std::optional<ConfiguredValue> SettingIn(const std::string& bytes, const std::string& shown,
                                         std::string_view wanted, std::string& problem) {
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
      problem = where + ": not a setting (name = value)";
      return std::nullopt;
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (name != kTextfilesSetting && name != kMachinesSetting && name != kLogSetting) {
      problem = where + ": unknown setting " + std::string(name) +
                " (known: " + std::string(kTextfilesSetting) + ", " +
                std::string(kMachinesSetting) + ", " + std::string(kLogSetting) + ")";
      return std::nullopt;
    }
    if (name != wanted) continue;
    if (value.empty()) {
      problem = where + ": " + std::string(name) + " has no value";
      return std::nullopt;
    }
    std::vector<std::string> overridden;
    if (found) {
      overridden = std::move(found->overridden);
      overridden.push_back(found->origin + ": " + std::string(name) + " is set again at line " +
                           std::to_string(number) + ", which holds");
    }
    found = ConfiguredValue{std::string(value), where, std::move(overridden)};
  }
  return found;
}

// The value of the setting `name`: the environment variable `variable`,
// when set and not empty, else the settings file's line.
std::optional<ConfiguredValue> Configured(const char* variable, std::string_view name,
                                          std::string& problem) {
  problem.clear();
  if (const char* given = std::getenv(variable); given != nullptr && *given != '\0') {
    return ConfiguredValue{given, variable, {}};
  }
  const char* named = std::getenv(kSettingsVariable);
  const bool mustExist = named != nullptr && *named != '\0';
  const std::string file = mustExist ? std::string(named) : SystemSettingsFile();
  std::string bytes;
  if (!ReadSettingsFile(file, mustExist, bytes, problem)) return std::nullopt;
  return SettingIn(bytes, NativeFileName(file), name, problem);
}

}  // namespace

std::optional<ConfiguredValue> ConfiguredTextfiles(std::string& problem) {
  return Configured(kTextfilesVariable, kTextfilesSetting, problem);
}

std::string ConfiguredLogFile() {
  std::string problem;
  const std::optional<ConfiguredValue> log = Configured(kLogVariable, kLogSetting, problem);
  return log ? log->value : std::string();
}

bool ConfiguredOneMachine(std::string& problem) {
  const std::optional<ConfiguredValue> machines =
      Configured(kMachinesVariable, kMachinesSetting, problem);
  if (!machines || machines->value == "several") return false;
  if (machines->value == "one") return true;
  problem = machines->origin + ": " + kMachinesSetting + " is " + machines->value +
            ", which is neither one nor several";
  return false;
}

}  // namespace corvanto
