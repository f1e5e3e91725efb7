#include "platform/Files.h"

namespace corvanto {
namespace {
FileServices* replacement = nullptr;
}  // namespace

FileServices& CurrentFileServices() { return replacement ? *replacement : SystemFileServices(); }

void UseFileServices(FileServices* services) { replacement = services; }

bool SameDosName(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (std::size_t index = 0; index < first.size(); ++index) {
    char a = first[index], b = second[index];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  // One pass with a single way back to the last *.
  std::size_t at = 0, from = 0;
  std::size_t star = std::string_view::npos, afterStar = 0;
  while (at < name.size()) {
    if (from < pattern.size() && pattern[from] == '*') {
      star = from++;
      afterStar = at;
    } else if (from < pattern.size() &&
               (pattern[from] == '?' || SameDosName(pattern.substr(from, 1), name.substr(at, 1)))) {
      ++from;
      ++at;
    } else if (star != std::string_view::npos) {
      from = star + 1;
      at = ++afterStar;
    } else {
      return false;
    }
  }
  while (from < pattern.size() && pattern[from] == '*') ++from;
  return from == pattern.size();
}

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
  }
  return "Device I/O error";
}

}  // namespace corvanto
