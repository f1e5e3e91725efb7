#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/ChildProgram.h"

#include <windows.h>

#include <vector>

namespace corvanto {

namespace {

// The longest command line CreateProcess takes, its closing NUL included.
constexpr std::size_t kLongestCommandLine = 32767;

}  // namespace

std::size_t LongestChildCommandTail(const std::string& program) {
  const std::size_t taken = program.size() + 4;  // the quotes, the blank and the NUL
  return taken < kLongestCommandLine ? kLongestCommandLine - taken : 0;
}

int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail, ChildStreams streams) {
  // The program reads the raw command line after its name, so the tail
  // goes there unchanged.
  std::string line = "\"" + program + "\"";
  if (!commandTail.empty()) line += " " + commandTail;
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE nullDevice = INVALID_HANDLE_VALUE;
  if (streams == ChildStreams::NullDevice) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    nullDevice =
        ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    if (nullDevice == INVALID_HANDLE_VALUE) return -1;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullDevice;
  } else {
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, directory.c_str(), &startup, &process);
  if (nullDevice != INVALID_HANDLE_VALUE) ::CloseHandle(nullDevice);
  if (!started) return -1;
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const BOOL known = ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return known ? static_cast<int>(status) : -1;
}

int RunChildProgramHolding(const std::string& program, const std::string& directory,
                           const std::string& commandTail, FileHandle, ChildStreams streams) {
  return RunChildProgram(program, directory, commandTail, streams);
}

}  // namespace corvanto
