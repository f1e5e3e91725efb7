#include "input/BoardSettings.h"

#include <cstdlib>
#include <string_view>

#include "input/SettingLines.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"

namespace corvanto {
namespace {

// A settings file is a few lines: anything larger is not one.
constexpr std::size_t kSettingsLimit = 1 << 16;

// The value of `wanted` in the settings `bytes` of the file `shown`.
std::optional<ConfiguredValue> SettingIn(const std::string& bytes, const std::string& shown,
                                         std::string_view wanted, std::string& problem) {
  const std::optional<std::vector<SettingLine>> lines =
      ReadSettingLines(bytes, shown, {kTextfilesSetting, kMachinesSetting}, problem);
  if (!lines) return std::nullopt;
  std::optional<ConfiguredValue> found;
  for (const SettingLine& line : *lines) {
    if (line.name != wanted) continue;
    std::vector<std::string> overridden;
    if (found) {
      const std::string number = line.where.substr(line.where.rfind(' ') + 1);
      overridden = std::move(found->overridden);
      overridden.push_back(found->origin + ": " + line.name + " is set again at line " + number +
                           ", which holds");
    }
    found = ConfiguredValue{line.value, line.where, std::move(overridden)};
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
    problem = "the settings file " + shown + ": " + FileFaultMessage(fault);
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
    problem = "the settings file " + shown + ": " + FileFaultMessage(fault);
    return false;
  }
  return true;
}

std::optional<ConfiguredValue> ConfiguredTextfiles(std::string& problem) {
  return Configured(kTextfilesVariable, kTextfilesSetting, problem);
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
