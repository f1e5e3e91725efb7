#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/CommandTail.h"

#include <windows.h>

#include "platform/win32/Interrupt.h"

namespace corvanto {

void PrepareStandardOutput();  // win32/Console.cc

// The system keeps the whole command line for the life of the process.
void RememberProgramArguments(int, char**) {
  // File names and the command line in the OEM code page, as on DOS and in
  // the CP437 bulletins; the console shows CP437 for the run; Ctrl+C and a
  // closing console end the run through the failure stop.
  ::SetFileApisToOEM();
  InstallInterruptHandler();
  PrepareStandardOutput();
}

std::string ProgramCommandTail() {
  // The line in the code page of the file names (OEM once the program has
  // started), so a directory named in the tail is the one the system finds.
  const wchar_t* wide = ::GetCommandLineW();
  if (!wide || !*wide) return "";
  const UINT codePage = ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int length = ::WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(length > 0 ? static_cast<std::size_t>(length) : 1u, '\0');
  ::WideCharToMultiByte(codePage, 0, wide, -1, bytes.data(), length, nullptr, nullptr);
  const char* line = bytes.c_str();
  // The program's name ends at the first blank or tab outside quotes, as
  // the C runtime reads it: "C:\Program Files\BBS\corvanto.exe" 5 and
  // corvanto 5 both leave "5".
  bool quoted = false;
  for (; *line && (quoted || (*line != ' ' && *line != '\t')); ++line) {
    if (*line == '"') quoted = !quoted;
  }
  // The blanks after it go; a tab stays in the tail, as in a DOS tail.
  while (*line == ' ') ++line;
  return line;
}

}  // namespace corvanto
