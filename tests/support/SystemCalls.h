#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// One system call that strace saw: its name, the file its descriptor stood
/// for (strace -y), and the names it was given in quotes.
struct SystemCall {
  std::string name;
  std::string descriptorPath;
  std::vector<std::string> quoted;
};

/// The strace program on the search path, or empty.
std::string StraceProgram();

/// The calls of an strace -y log, in order.
std::vector<SystemCall> CallsOf(const std::string& log);

/// The last part of a path.
std::string BaseName(const std::string& path);

/// fsync or fdatasync.
bool IsFlush(const SystemCall& call);

}  // namespace corvanto
