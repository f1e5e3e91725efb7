#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/posix/SystemUsers.h"

namespace corvanto {
namespace {

// What /bin/sh makes of `word` as one argument of printf.
std::string AsTheShellReadsIt(const std::string& word) {
  const std::string command = "printf '%s|' " + word;
  std::FILE* shell = ::popen(command.c_str(), "r");
  if (shell == nullptr) return "(no shell)";
  std::string read;
  char block[256];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, shell)) > 0;)
    read.append(block, got);
  ::pclose(shell);
  return read;
}

// The commands that check prints to mend a board name its files so that a
// sysop may paste them: the shell reads each path back as one word, whole.
TEST(ShellWord, TheShellReadsThePathBackWhole) {
  const char* const paths[] = {
      "/srv/bbs/NEWS.WAIT",
      "/srv/my bbs/NEWS.WAIT",
      "/srv/it's/NEWS.WAIT",
      "/srv/$HOME/x",
      "/srv/`id`/x",
      "/srv/a;b/x",
      "/srv/*/x",
      "/srv/-n/x",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(std::string(path) + "|", AsTheShellReadsIt(ShellWord(path)));
  }
  EXPECT_EQ("/srv/bbs/NEWS.WAIT", ShellWord("/srv/bbs/NEWS.WAIT"));  // plain stays plain
}

}  // namespace
}  // namespace corvanto
