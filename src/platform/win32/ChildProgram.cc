#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/ChildProgram.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Console.h"

namespace corvanto {

namespace {

// The longest command line CreateProcess takes, its closing NUL included.
constexpr std::size_t kLongestCommandLine = 32767;

}  // namespace

std::size_t LongestChildCommandTail(const std::string& program) {
  const std::size_t taken = program.size() + 4;  // the quotes, the blank and the NUL
  return taken < kLongestCommandLine ? kLongestCommandLine - taken : 0;
}

namespace {

// The child's standard handles, and the handles made for it that this
// process closes once the child has its copies.
struct ChildHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  HANDLE nullDevice = INVALID_HANDLE_VALUE;
  HANDLE outputReader = INVALID_HANDLE_VALUE;
  HANDLE outputWriter = INVALID_HANDLE_VALUE;

  void CloseOwn() {
    for (HANDLE* handle : {&nullDevice, &outputWriter}) {
      if (*handle != INVALID_HANDLE_VALUE) ::CloseHandle(*handle);
      *handle = INVALID_HANDLE_VALUE;
    }
  }
};

bool MakeChildHandles(ChildStreams streams, ChildHandles& handles) {
  handles.input = ::GetStdHandle(STD_INPUT_HANDLE);
  handles.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  handles.error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (streams == ChildStreams::Shared) return true;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  handles.nullDevice =
      ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
  if (handles.nullDevice == INVALID_HANDLE_VALUE) return false;
  handles.input = handles.output = handles.error = handles.nullDevice;
  if (streams != ChildStreams::OutputCaptured) return true;
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (!::CreatePipe(&reader, &writer, &inherited, 0)) return false;
  // Only the writing end goes to the child.
  ::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  handles.outputReader = reader;
  handles.outputWriter = writer;
  handles.output = writer;
  handles.error = StandardErrorIsStandardOutput() ? writer : ::GetStdHandle(STD_ERROR_HANDLE);
  return true;
}

// What the child writes, until every writer has closed the pipe: the first
// kCapturedOutputLimit bytes kept.
void CollectOutput(HANDLE reader, std::string* output) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(reader, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (output && output->size() < kCapturedOutputLimit) {
      output->append(
          buffer, std::min(static_cast<std::size_t>(got), kCapturedOutputLimit - output->size()));
    }
  }
  ::CloseHandle(reader);
}

// Waits for the started program to end; its exit status, or -1 when the
// system cannot tell it.
int ExitStatusOf(const PROCESS_INFORMATION& process) {
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const BOOL known = ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return known ? static_cast<int>(status) : -1;
}

}  // namespace

int RunChildProgram(const std::string& program, const std::string& directory,
                    const std::string& commandTail, ChildStreams streams, std::string* output) {
  // The program reads the raw command line after its name, so the tail
  // goes there unchanged.
  std::string line = "\"" + program + "\"";
  if (!commandTail.empty()) line += " " + commandTail;
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');

  ChildHandles handles;
  if (!MakeChildHandles(streams, handles)) {
    handles.CloseOwn();
    if (handles.outputReader != INVALID_HANDLE_VALUE) ::CloseHandle(handles.outputReader);
    return -1;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.input;
  startup.hStdOutput = handles.output;
  startup.hStdError = handles.error;
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, directory.c_str(), &startup, &process);
  // Once the child holds its copy, the pipe ends when the child does.
  handles.CloseOwn();
  if (handles.outputReader != INVALID_HANDLE_VALUE) {
    if (started)
      CollectOutput(handles.outputReader, output);
    else
      ::CloseHandle(handles.outputReader);
  }
  if (!started) return -1;
  return ExitStatusOf(process);
}

int RunChildProgramHolding(const std::string& program, const std::string& directory,
                           const std::string& commandTail, FileHandle, ChildStreams streams,
                           std::string* output) {
  return RunChildProgram(program, directory, commandTail, streams, output);
}

namespace {

// One argument as the C runtime's parser reads it back: in quotes, a quote
// escaped, the backslashes before a quote (and before the closing one)
// doubled.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char byte : argument) {
    if (byte == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(byte == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += byte;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

namespace {

BOOL WINAPI TakeInterruptKeys(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

int RunUserProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -1;
  std::string line;
  for (const std::string& argument : arguments)
    line += (line.empty() ? "" : " ") + Quoted(argument);
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No application name: the system looks the program up as a command
  // interpreter would, without running one.
  if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -1;
  }
  // Ctrl+C and Ctrl+Break are the program's while it runs (an editor takes
  // them as keys of its own): this handler, called before the host-stop
  // one, takes them; the console's closing still goes on to that one.
  ::SetConsoleCtrlHandler(TakeInterruptKeys, TRUE);
  const int status = ExitStatusOf(process);
  ::SetConsoleCtrlHandler(TakeInterruptKeys, FALSE);
  return status;
}

}  // namespace corvanto

namespace corvanto {

bool StartDetachedProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, int,
                          const std::function<void(int status)>& report) {
  if (arguments.empty()) return false;
  std::string line;
  for (const std::string& argument : arguments) {
    line += (line.empty() ? "" : " ") + Quoted(argument);
  }
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  // This process's variables, those of the names given replaced, then the
  // given ones; the block ends with an empty one.
  std::vector<char> block;
  if (char* own = ::GetEnvironmentStringsA(); own != nullptr) {
    for (const char* variable = own; *variable != '\0'; variable += std::strlen(variable) + 1) {
      const std::string entry = variable;
      const std::string name = entry.substr(0, entry.find('=', 1) + 1);
      const bool replaced =
          std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
            return ::_strnicmp(given.c_str(), name.c_str(), name.size()) == 0;
          });
      if (!replaced) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    ::FreeEnvironmentStringsA(own);
  }
  for (const std::string& given : environment) {
    block.insert(block.end(), given.c_str(), given.c_str() + given.size() + 1);
  }
  block.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The application name is the full path given: nothing is looked up, and
  // no handle of this process is inherited.
  if (!::CreateProcessA(arguments[0].c_str(), writable.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, block.data(), nullptr,
                        &startup, &process)) {
    if (report) report(kDetachedNotStarted);
    return true;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace corvanto
