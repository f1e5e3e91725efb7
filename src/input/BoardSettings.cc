/*
 * Finds the value of one setting and says where it came from. A setting's environment variable,
 * where it has one and it is not empty, decides alone; otherwise the settings file is read whole
 * and searched for the name. Nothing is kept between calls. No value with an empty problem means
 * not set; no value with a problem means the setting could not be read.
 */
#include "input/BoardSettings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "input/SettingLines.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// A settings file is a few lines: anything larger is not one.
constexpr std::size_t kSettingsLimit = 1 << 16;

// Every name a settings line may have.
const std::vector<std::string> kKnownSettings = {kTextfilesSetting, kMachinesSetting, kHoldSetting,
                                                 kNotifySetting, kLogSetting};

}  // namespace

// Three results: bytes (possibly none) for a file that was read, neither bytes nor problem for a
// file that may be missing and is, a problem for the rest.
SettingsBytes ReadSettingsFile(const std::string& name, bool mustExist) {
  FileServices& files = CurrentFileServices();
  const std::string shown = NativeFileName(name);
  FileStatus status;
  FileFault fault = files.Status(name, status);
  if (fault == FileFault::None && status.kind == EntryKind::Missing) {
    // A link that leads nowhere is a file the sysop meant, not one left out.
    FileStatus link;
    if (files.LinkStatus(name, link) == FileFault::None && link.kind == EntryKind::Link) {
      return {std::nullopt, "the settings file " + shown + " is a symbolic link to nothing"};
    }
    fault = FileFault::FileNotFound;
    if (!mustExist) return {};
  }
  if (fault == FileFault::PathNotFound && !mustExist) return {};
  if (fault != FileFault::None) {
    return {std::nullopt, "the settings file " + shown + ": " + FaultReason(fault)};
  }
  // Tested before the open, so a directory is refused here; a file of exactly 65536 bytes still
  // passes.
  if (status.kind != EntryKind::File || status.length > std::int64_t{kSettingsLimit}) {
    return {std::nullopt, "the settings file " + shown + " is not a file of settings"};
  }
  std::string bytes;
  FileHandle handle;
  if (fault = files.Open(name, FileMode::Read, handle); fault == FileFault::None) {
    bytes.assign(kSettingsLimit + 1, '\0');
    std::size_t had = 0, got = 0;
    // One read may give less than was asked for, so reading goes on until a read gives nothing,
    // fails or fills the buffer.
    do {
      fault = files.Read(handle, bytes.data() + had, bytes.size() - had, got);
      had += got;
    } while (fault == FileFault::None && got > 0 && had < bytes.size());
    bytes.resize(had);
    const FileFault closed = files.Close(handle);
    // The handle is closed after a failed read too, and the read's fault is kept over the close's.
    if (fault == FileFault::None) fault = closed;
  }
  if (fault != FileFault::None) {
    return {std::nullopt, "the settings file " + shown + ": " + FaultReason(fault)};
  }
  return {std::move(bytes), {}};
}

namespace {

// The value of `wanted` in the settings `bytes` of the file `shown`.
ConfiguredReading SettingIn(const std::string& bytes, const std::string& shown,
                            std::string_view wanted) {
  SettingLines read = ReadSettingLines(bytes, shown, kKnownSettings);
  if (!read.lines) return {std::nullopt, read.problem};
  std::optional<ConfiguredValue> found;
  for (const SettingLine& line : *read.lines) {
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
  return {std::move(found), {}};
}

// The value of the setting `name`: the environment variable `variable`,
// when set and not empty, else the settings file's line.
ConfiguredReading Configured(const char* variable, std::string_view name) {
  if (const char* given = variable ? std::getenv(variable) : nullptr;
      given != nullptr && *given != '\0') {
    // The file is not opened in this case, so a fault in it stays unseen.
    return {ConfiguredValue{given, variable, {}}, {}};
  }
  const char* named = std::getenv(kSettingsVariable);
  // A file named by the variable has to exist; the system's own may be missing.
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
  // The reason for an unreadable setting is dropped here, and the result is the same as for no
  // log.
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
  // The match is exact: ON from the environment is refused here and counts as off.
  return {false, given.origin + ": " + kHoldSetting + " is " + given.value +
                     ", which is neither on nor off"};
}

// No environment variable stands over this setting; only the file gives it.
ConfiguredReading ConfiguredNotify() { return Configured(nullptr, kNotifySetting); }

}  // namespace corvanto
