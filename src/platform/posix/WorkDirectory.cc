#include "platform/WorkDirectory.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace corvanto {

std::string CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  // A deeper directory than PATH_MAX takes a larger buffer.
  while (::getcwd(path.data(), path.size()) == nullptr) {
    // Doubling from a PATH_MAX of 4096, the last try has 2 MiB.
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
  // readlink adds no NUL, so the length bounds the copy.
  std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : program.substr(0, slash);
}

std::string ProgramInDirectory(const std::string& directory, const std::string& stem) {
  // An empty directory must not turn the stem into a root path.
  if (directory.empty() || directory.back() == '/') return directory + stem;
  return directory + "/" + stem;
}

namespace {

// The directory for temporary files, ending with "/".
std::string TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string directory = base && *base ? base : "/tmp";
  // A $TMPDIR that this user may not write (root's private one, kept by a
  // run that now works as the board's user) leaves /tmp.
  if (::access(directory.c_str(), W_OK | X_OK) != 0) directory = "/tmp";
  if (directory.back() != '/') directory += '/';
  return directory;
}

// The process id in `name`, a private directory's name after `lead`
// (stem and dot): its digits up to the next dot; 0 for none.
pid_t ProcessIdIn(const std::string& name, const std::string& lead) {
  if (!name.starts_with(lead)) return 0;
  const std::size_t dot = name.find('.', lead.size());
  if (dot == std::string::npos || dot == lead.size() || dot - lead.size() > 9) return 0;
  pid_t id = 0;
  for (std::size_t at = lead.size(); at < dot; ++at) {
    if (name[at] < '0' || name[at] > '9') return 0;
    id = id * 10 + (name[at] - '0');
  }
  return id;
}

}  // namespace

std::string MakePrivateDirectory(const std::string& stem) {
  std::string pattern = TemporaryDirectory() + stem + "." + std::to_string(::getpid()) + ".XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "";  // made with mode 0700
  return pattern;
}

std::vector<std::string> AbandonedPrivateDirectories(const std::string& stem) {
  const std::string base = TemporaryDirectory();
  const std::string lead = stem + ".";
  std::vector<std::string> abandoned;
  DIR* listing = ::opendir(base.c_str());
  if (listing == nullptr) return abandoned;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const pid_t id = ProcessIdIn(name, lead);
    struct stat status {};
    // lstat: a link planted under such a name is never followed.
    if (id <= 0 || ::lstat((base + name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
      continue;
    }
    // Only "no such process" shows the maker gone; EPERM is a live process
    // of another user that took the id.
    if (::kill(id, 0) != 0 && errno == ESRCH) abandoned.push_back(base + name);
  }
  ::closedir(listing);
  return abandoned;
}

std::string SystemSettingsFile() { return "/etc/corvanto.conf"; }

}  // namespace corvanto
