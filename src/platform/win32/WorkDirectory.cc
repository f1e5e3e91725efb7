#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/WorkDirectory.h"

#include <windows.h>

#include <string>

namespace corvanto {

std::string OwnProgramDirectory() {
  char path[MAX_PATH + 1];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that does not fit is cut short and its length given as the buffer size, so that length
  // counts as failure.
  if (length == 0 || length >= MAX_PATH) return "";
  const std::string program(path, length);
  const std::size_t separator = program.find_last_of("\\/");
  if (separator == std::string::npos) return "";
  return program.substr(0, separator);
}

std::string CurrentDirectory() {
  // The sizing call counts the closing NUL, the second does not: for C:\bbs they give 7 and 6. A
  // length not below `needed` means the directory changed in between.
  const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return "";
  std::string path(needed, '\0');
  const DWORD length = ::GetCurrentDirectoryA(needed, path.data());
  if (length == 0 || length >= needed) return "";
  path.resize(length);
  return path;
}

std::string AbsoluteName(const std::string& name) {
  const DWORD needed = ::GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::string path(needed, '\0');
  const DWORD length = ::GetFullPathNameA(name.c_str(), needed, path.data(), nullptr);
  if (length == 0 || length >= needed) return name;
  path.resize(length);
  return path;
}

std::string ProgramInDirectory(const std::string& directory, const std::string& stem) {
  if (directory.empty()) return stem + ".exe";
  const char last = directory.back();
  return directory + (last == '\\' || last == '/' ? "" : "\\") + stem + ".exe";
}

namespace {

// The user's own directory for temporary files, ending with "\\"; empty
// when the system does not tell.
std::string TemporaryDirectory() {
  char base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(MAX_PATH, base);
  if (length == 0 || length >= MAX_PATH) return "";
  return std::string(base, length);
}

// The process id in `name` after `lead` (stem and dot): its digits up to
// the next dot; 0 for none.
DWORD ProcessIdIn(const std::string& name, const std::string& lead) {
  if (name.rfind(lead, 0) != 0) return 0;
  const std::size_t dot = name.find('.', lead.size());
  if (dot == std::string::npos || dot == lead.size() || dot - lead.size() > 9) return 0;
  DWORD id = 0;
  for (std::size_t at = lead.size(); at < dot; ++at) {
    if (name[at] < '0' || name[at] > '9') return 0;
    id = id * 10 + static_cast<DWORD>(name[at] - '0');
  }
  return id;
}

// True only where the system says that no process has the id `id`.
bool NoProcessHas(DWORD id) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process != nullptr) {
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
  }
  return ::GetLastError() == ERROR_INVALID_PARAMETER;
}

}  // namespace

std::string MakePrivateDirectory(const std::string& stem) {
  const std::string base = TemporaryDirectory();
  if (base.empty()) return "";
  // The user's own temporary directory, which other users cannot enter;
  // the name is new each time (CreateDirectory fails on an existing one).
  const std::string prefix = base + stem + "." + std::to_string(::GetCurrentProcessId()) + ".";
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string path =
        prefix + std::to_string(::GetTickCount64()) + "." + std::to_string(attempt);
    if (::CreateDirectoryA(path.c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

std::vector<std::string> AbandonedPrivateDirectories(const std::string& stem) {
  std::vector<std::string> abandoned;
  const std::string base = TemporaryDirectory();
  if (base.empty()) return abandoned;
  const std::string lead = stem + ".";
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((base + lead + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return abandoned;
  do {
    const std::string name = found.cFileName;
    const DWORD id = ProcessIdIn(name, lead);
    // A junction or link planted under such a name is never followed.
    const DWORD attributes = found.dwFileAttributes;
    if (id == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      continue;
    }
    if (NoProcessHas(id)) abandoned.push_back(base + name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return abandoned;
}

std::string SystemSettingsFile() {
  const std::string directory = OwnProgramDirectory();
  return directory.empty() ? "corvanto.conf" : directory + "\\corvanto.conf";
}

}  // namespace corvanto
