#include "platform/WorkDirectory.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corvanto {

std::string CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  // A deeper directory than PATH_MAX takes a larger buffer.
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() > (1u << 20)) return "";
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

std::string AbsoluteName(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  const std::string directory = CurrentDirectory();
  return directory.empty() ? name : directory + "/" + name;
}

std::string OwnProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : program.substr(0, slash);
}

std::string ProgramInDirectory(const std::string& directory, const std::string& stem) {
  if (directory.empty() || directory.back() == '/') return directory + stem;
  return directory + "/" + stem;
}

std::string MakePrivateDirectory() {
  const char* base = std::getenv("TMPDIR");
  // A $TMPDIR that this user may not write (root's private one, kept by a
  // run that now works as the board's user) leaves /tmp.
  for (std::string pattern : {std::string(base && *base ? base : "/tmp"), std::string("/tmp")}) {
    if (pattern.back() != '/') pattern += '/';
    pattern += "corvanto-post.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) return pattern;  // made with mode 0700
  }
  return "";
}

std::string SystemSettingsFile() { return "/etc/corvanto.conf"; }

}  // namespace corvanto
