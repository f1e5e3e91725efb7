#include "platform/WorkDirectory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace corvanto {
namespace {

const char kStartLink[] = "START";

bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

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
  std::string pattern = base && *base ? base : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "corvanto-post.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "";  // made with mode 0700
  return pattern;
}

bool CreateNewFile(const std::string& path, const std::string& bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  const bool written = WriteAll(descriptor, bytes);
  const bool closed = ::close(descriptor) == 0;
  if (written && closed) return true;
  ::unlink(path.c_str());
  return false;
}

std::string StartDirectoryName(const std::string&) { return std::string(kStartLink) + "\\"; }

bool LinkStartDirectory(const std::string& workDirectory, const std::string& target) {
  return ::symlink(target.c_str(), (workDirectory + "/" + kStartLink).c_str()) == 0;
}

void RemoveStartDirectoryLink(const std::string& workDirectory) {
  ::unlink((workDirectory + "/" + kStartLink).c_str());
}

}  // namespace corvanto
