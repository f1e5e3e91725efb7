/*
 * Holds three process-wide settings without a lock: the file services in use, the wording of
 * faults and the directory spellings to show. Names are matched against those spellings with
 * separators unified and ASCII case ignored, and a match takes the recorded spelling. A fault's
 * text comes from a fixed table or, for a reason, from the current services' last error with the
 * system's general words behind it.
 */
#include "platform/Files.h"

#include <string>
#include <vector>

namespace corvanto {
namespace {
FileServices* replacement = nullptr;
FaultWording wording = FaultWording::Dos;
std::vector<std::string> writtenDirectories;  // each with "/" separators, ending with one

bool IsSeparator(char byte) { return byte == '/' || byte == '\\'; }

// `name` with "/" for every separator, and "/\\" as one.
std::string Slashed(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size(); ++at) {
    // The test looks at the input, not at the output, so "/\" gives one "/" while "\\" still gives
    // two.
    if (name[at] == '\\' && at > 0 && name[at - 1] == '/') continue;
    out += IsSeparator(name[at]) ? '/' : name[at];
  }
  return out;
}

char AsciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
}

bool StartsWithAnyCase(const std::string& name, const std::string& start) {
  if (name.size() < start.size()) return false;
  for (std::size_t at = 0; at < start.size(); ++at) {
    if (AsciiUpper(name[at]) != AsciiUpper(start[at])) return false;
  }
  return true;
}

}  // namespace

void ShowDirectoryAs(const std::string& given) {
  if (given.empty()) return;
  std::string directory = Slashed(given);
  // The final "/" makes a match end at a whole part: "/srv/bbs/" does not match "/SRV/BBS2/X".
  if (directory.back() != '/') directory += '/';
  writtenDirectories.push_back(directory);
}

std::string AsWritten(const std::string& name) {
  const bool hasBackslash = name.find('\\') != std::string::npos;
  if (writtenDirectories.empty() && (!hasBackslash || name.find("/\\") == std::string::npos)) {
    return name;
  }
  const std::string slashed = Slashed(name);
  for (const std::string& directory : writtenDirectories) {
    // The first directory told wins, even if a later one is longer. Case folding and slashing keep
    // the lengths equal, so the rest starts at directory.size(): with "/srv/bbs/",
    // "/SRV/BBS/\NEWS.ANS" gives "/srv/bbs/NEWS.ANS".
    if (StartsWithAnyCase(slashed, directory)) return directory + slashed.substr(directory.size());
  }
  // No written directory: the name keeps its own separators but one.
  std::string kept;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (name[at] == '\\' && at > 0 && name[at - 1] == '/') continue;
    kept += name[at];
  }
  return kept;
}

void UseFaultWording(FaultWording chosen) { wording = chosen; }

FaultWording CurrentFaultWording() { return wording; }

const char* FileFaultPlainWords(FileFault fault) {
  if (fault == FileFault::LocksUnavailable) {
    return "the file system cannot lock files (no locks available)";
  }
  return nullptr;
}

std::string FaultReason(FileFault fault) {
  if (fault == FileFault::None) return "";
  // Ask before making another call of the services, since they tell only of their last one.
  const SystemError said = CurrentFileServices().LastError();
  // The faults must agree, or the text of a different error would be given as the reason.
  if (said.fault == fault && !said.text.empty()) return said.text;
  return SystemWordsOf(fault);
}

FileServices& CurrentFileServices() { return replacement ? *replacement : SystemFileServices(); }

// The pointer is kept, not owned: the object must outlive its use here.
void UseFileServices(FileServices* services) { replacement = services; }

const char* FileFaultMessage(FileFault fault) {
  switch (fault) {
    case FileFault::None:
      return "";
    case FileFault::PathNotFound:
      return "Path not found";
    case FileFault::FileNotFound:
      return "File not found";
    case FileFault::PermissionDenied:
      return "Permission denied";
    case FileFault::AccessError:
      return "Path/File access error";
    case FileFault::DiskNotReady:
      return "Disk not ready";
    case FileFault::DiskMediaError:
      return "Disk-media error";
    case FileFault::DeviceUnavailable:
      return "Device unavailable";
    case FileFault::DeviceFault:
      return "Device fault";
    case FileFault::DeviceIoError:
      return "Device I/O error";
    case FileFault::TooManyFiles:
      return "Too many files";
    case FileFault::DiskFull:
      return "Disk full";
    case FileFault::Interrupted:
      return "Interrupted";
    case FileFault::LocksUnavailable:
      // The plain words exist for this fault, so the result is not null.
      return wording == FaultWording::Plain ? FileFaultPlainWords(fault) : "Device I/O error";
  }
  return "Device I/O error";
}

}  // namespace corvanto
