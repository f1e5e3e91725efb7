#define WIN32_LEAN_AND_MEAN
#define NOMINMAX

#include "platform/CommandTail.h"

#include <windows.h>

namespace corvanto {

// The system keeps the whole command line for the life of the process.
void RememberProgramArguments(int, char**) {}

std::string ProgramCommandTail() {
  const char* line = ::GetCommandLineA();
  if (!line) return "";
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
