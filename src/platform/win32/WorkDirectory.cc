/*
 * Finds the program's own, current and absolute paths through the ANSI Win32 calls and makes a
 * fresh directory under the temporary path. The functions share no state. Failure is told by the
 * return value: an empty string for a directory, the given name from AbsoluteName, a bare file
 * name from SystemSettingsFile.
 */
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

std::string MakePrivateDirectory() {
  char base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(MAX_PATH, base);
  if (length == 0 || length >= MAX_PATH) return "";
  // The user's own temporary directory, which other users cannot enter;
  // the name is new each time (CreateDirectory fails on an existing one).
  const std::string prefix =
      std::string(base, length) + "corvanto-post." + std::to_string(::GetCurrentProcessId()) + ".";
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string path =
        prefix + std::to_string(::GetTickCount64()) + "." + std::to_string(attempt);
    if (::CreateDirectoryA(path.c_str(), nullptr)) return path;
    // A new name helps against a clash alone, so other errors end the search. The attempt number
    // keeps names apart while the tick count stands still.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

std::string SystemSettingsFile() {
  const std::string directory = OwnProgramDirectory();
  return directory.empty() ? "corvanto.conf" : directory + "\\corvanto.conf";
}

}  // namespace corvanto
