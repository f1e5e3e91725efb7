#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <stdlib.h>
#include <windows.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/RunProgram.h"

namespace corvanto {

const std::string_view kTextLineEnd = "\r\n";

namespace {

HANDLE Native(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::intptr_t Wrap(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("RunProgram: " + what + ": error " + std::to_string(::GetLastError()));
}

void CloseQuietly(HANDLE handle) {
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, while a handle that was not opened is
  // null, so both count as nothing to close.
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// Handles are made inheritable only while one process is created, and one
// at a time: a door that another thread starts meanwhile never holds a pipe
// of this one open.
std::mutex creation;

// The command line as a host builds it: the program's path (quoted when it
// holds a blank), then the arguments joined with one blank each, untouched.
std::string CommandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
  // Since arguments get no quotes, the program C:\my door\d.exe with the arguments -a and "b c"
  // gives "C:\my door\d.exe" -a b c, and a program that splits at blanks sees three arguments.
  std::string line = program.find(' ') == std::string::npos ? program : '"' + program + '"';
  for (const std::string& argument : arguments) line += ' ' + argument;
  return line;
}

}  // namespace

RunningProgram::~RunningProgram() {
  if (process_ != -1 && status_ < 0) {
    Kill();
    try {
      (void)Finish();
    } catch (const std::exception&) {
      // A destructor tells nobody; the process is gone or beyond reach.
    }
  }
  if (output_ != -1) CloseQuietly(Native(output_));
  if (error_ != -1) CloseQuietly(Native(error_));
  if (process_ != -1) CloseQuietly(Native(process_));
}

void KillThisProcess() {
  ::TerminateProcess(::GetCurrentProcess(), kKilledStatus);
  for (;;) ::Sleep(INFINITE);  // the process is ending
}

void RunningProgram::Kill() {
  // This does not wait for the end: the status passed here is what GetExitCodeProcess later
  // yields, and Finish or StatusIfEnded records it.
  if (process_ != -1 && status_ < 0) ::TerminateProcess(Native(process_), kKilledStatus);
}

int RunningProgram::StatusIfEnded() {
  if (status_ >= 0 || process_ == -1) return status_;
  // A zero timeout polls without blocking. The handle's state decides, as GetExitCodeProcess gives
  // 259 (STILL_ACTIVE) for a running process and a program may also exit with 259.
  if (::WaitForSingleObject(Native(process_), 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(Native(process_), &code)) status_ = static_cast<int>(code);
  }
  return status_;
}

void RunningProgram::DrainOutput() {
  // Both pipes are read to their ends (all writers gone) before the wait, so
  // a child that writes more than a pipe holds is never left blocked; the
  // error pipe on a thread of its own, as a pipe cannot be polled.
  const auto drain = [](std::intptr_t& pipe, std::string& into) {
    if (pipe == -1) return;
    char buffer[65536];
    DWORD got = 0;
    // ReadFile fails once the last write end is closed, and that is the normal way out. A
    // grandchild that inherited a write end keeps the loop waiting after the child has ended.
    while (::ReadFile(Native(pipe), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      into.append(buffer, got);
    }
    CloseQuietly(Native(pipe));
    pipe = -1;
  };
  std::thread errorReader;
  // Each thread touches its own pipe and string, so no lock is needed; the join below must come
  // before Finish moves the strings out.
  if (error_ != -1) errorReader = std::thread([&] { drain(error_, collectedError_); });
  drain(output_, collected_);
  if (errorReader.joinable()) errorReader.join();
}

ProgramResult RunningProgram::Finish() {
  DrainOutput();
  if (status_ < 0 && process_ != -1) {
    if (::WaitForSingleObject(Native(process_), INFINITE) != WAIT_OBJECT_0) Fail("wait");
    DWORD code = 0;
    if (!::GetExitCodeProcess(Native(process_), &code)) Fail("GetExitCodeProcess");
    status_ = static_cast<int>(code);
  }
  return ProgramResult{status_, std::move(collected_), std::move(collectedError_)};
}

namespace {

RunningProgram Start(const std::string& program, const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments, StandardInput standardInput,
                     StandardOutput standardOutput, StandardError standardError,
                     DWORD consoleFlags) {
  std::string commandLine = CommandLineOf(program, arguments);
  const std::string workingDirectory = directory.string();

  HANDLE input = nullptr;  // StandardInput::Closed: the door finds none
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  const bool onConsole = standardInput == StandardInput::Console;
  const auto closeAll = [&] {
    CloseQuietly(input);
    CloseQuietly(readEnd);
    CloseQuietly(writeEnd);
  };
  if (standardInput != StandardInput::Closed) {
    input = ::CreateFileA(onConsole ? "CONIN$" : "NUL", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) Fail("open the standard input");
  }
  // The console case comes first and ignores standardOutput: StartProgramOnConsole passes
  // NullDevice, yet the program writes to the screen.
  if (onConsole) {
    writeEnd =
        ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (writeEnd == INVALID_HANDLE_VALUE) {
      writeEnd = nullptr;
      closeAll();
      Fail("open CONOUT$");
    }
  } else if (standardOutput == StandardOutput::Collected) {
    // Null attributes make both ends uninheritable; only the write end is marked inheritable
    // later, so the child does not get the read end.
    if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
      closeAll();
      Fail("CreatePipe");
    }
  } else {
    writeEnd = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (writeEnd == INVALID_HANDLE_VALUE) {
      writeEnd = nullptr;
      closeAll();
      Fail("open NUL");
    }
  }
  // When standard error is inherited this is a duplicate, so marking it inheritable and closing it
  // leave this process's own handle untouched.
  HANDLE error = nullptr;
  HANDLE errorReadEnd = nullptr;
  if (standardError == StandardError::Collected) {
    if (!::CreatePipe(&errorReadEnd, &error, nullptr, 0)) {
      closeAll();
      Fail("CreatePipe");
    }
  } else {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE),
                      ::GetCurrentProcess(), &error, 0, FALSE, DUPLICATE_SAME_ACCESS);
  }

  PROCESS_INFORMATION started{};
  BOOL created = FALSE;
  DWORD createError = 0;
  {
    const std::lock_guard<std::mutex> hold(creation);
    for (HANDLE handle : {input, writeEnd, error}) {
      if (handle) ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = error;
    // The path goes in as the application name, so PATH is not searched and the command line is
    // not parsed to find the program; TRUE lets the marked handles pass to the child.
    created = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               consoleFlags, nullptr, workingDirectory.c_str(), &startup, &started);
    // Saved at once, because the CloseHandle calls below may change the thread's last error before
    // Fail reads it.
    createError = ::GetLastError();
  }
  // This process's copies of the write ends must go, or DrainOutput would never see the end of a
  // pipe. Nulling input and writeEnd keeps closeAll from closing them twice.
  CloseQuietly(error);
  CloseQuietly(input);
  input = nullptr;
  CloseQuietly(writeEnd);
  writeEnd = nullptr;
  if (!created) {
    closeAll();
    CloseQuietly(errorReadEnd);
    // A missing program or directory, or a file that is no executable, is a result and not an
    // exception: with process -1, Finish skips the wait and gives status 127 and empty output.
    if (createError == ERROR_FILE_NOT_FOUND || createError == ERROR_PATH_NOT_FOUND ||
        createError == ERROR_DIRECTORY || createError == ERROR_BAD_EXE_FORMAT) {
      return RunningProgram(-1, -1, kNotStartedStatus);
    }
    ::SetLastError(createError);
    Fail("CreateProcess " + commandLine);
  }
  ::CloseHandle(started.hThread);
  return RunningProgram(Wrap(started.hProcess), readEnd ? Wrap(readEnd) : -1, -1,
                        errorReadEnd ? Wrap(errorReadEnd) : -1);
}

}  // namespace

RunningProgram StartProgram(const std::string& program, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments, StandardInput standardInput,
                            StandardOutput standardOutput, StandardError standardError) {
  // No console: the door writes to the pipe, as under a host that gives it
  // none.
  return Start(program, directory, arguments, standardInput, standardOutput, standardError,
               DETACHED_PROCESS);
}

RunningProgram StartProgramOnConsole(const std::string& program,
                                     const std::filesystem::path& directory,
                                     const std::vector<std::string>& arguments) {
  return Start(program, directory, arguments, StandardInput::Console, StandardOutput::NullDevice,
               StandardError::Inherited, 0);
}

ProgramResult RunProgramWithConsole(const std::string& program,
                                    const std::filesystem::path& directory,
                                    const std::vector<std::string>& arguments) {
  return Start(program, directory, arguments, StandardInput::NullDevice, StandardOutput::Collected,
               StandardError::Inherited, CREATE_NO_WINDOW)
      .Finish();
}

// _putenv_s changes the C runtime's copy and the system's block that
// CreateProcess hands on; an empty value takes the name out.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name)) {
  (void)::_putenv_s(name_.c_str(), value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() { (void)::_putenv_s(name_.c_str(), ""); }

}  // namespace corvanto
