#include "platform/Files.h"

namespace corvanto {
namespace {
FileServices* replacement = nullptr;
FaultWording wording = FaultWording::Dos;
}  // namespace

void UseFaultWording(FaultWording chosen) { wording = chosen; }

const char* FileFaultPlainWords(FileFault fault) {
  if (fault == FileFault::LocksUnavailable) {
    return "the file system cannot lock files (no locks available)";
  }
  return nullptr;
}

FileServices& CurrentFileServices() { return replacement ? *replacement : SystemFileServices(); }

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
      return wording == FaultWording::Plain ? FileFaultPlainWords(fault) : "Device I/O error";
  }
  return "Device I/O error";
}

}  // namespace corvanto
