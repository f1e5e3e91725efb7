// durable-copy: the yardstick of `make bench`. It does what a durable `cp`
// then `mv` of each named file costs, and nothing more: reads the file through
// one 64 KiB buffer into a new temporary file beside it, flushes that to disk,
// and, once every copy is written, renames each over its old name and flushes
// the directories. No lock, no lines, no screen.
//
//   durable-copy FILE...
//
// A failure before the renames removes the copies it made and leaves every
// FILE as it was; any failure exits with 1. POSIX only.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::vector<std::string> madeCopies;  // removed again if the run fails

[[noreturn]] void Fail(const char* what, const std::string& name) {
  const int error = errno;
  std::fprintf(stderr, "durable-copy: %s %s: %s\n", what, name.c_str(), std::strerror(error));
  for (const std::string& copy : madeCopies) ::unlink(copy.c_str());
  std::exit(1);
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

void WriteAll(int descriptor, const char* bytes, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t put = ::write(descriptor, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail("cannot write", name);
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

/// Copies `source` into a new file `copy`, then flushes the copy to disk.
void CopyAndFlush(const std::string& source, const std::string& copy, char* buffer) {
  const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) Fail("cannot open", source);
  const int output = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (output < 0) Fail("cannot create", copy);
  madeCopies.push_back(copy);
  for (;;) {
    const ssize_t got = ::read(input, buffer, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", source);
    if (got == 0) break;
    WriteAll(output, buffer, static_cast<std::size_t>(got), copy);
  }
  ::close(input);
  if (::fsync(output) != 0) Fail("cannot flush", copy);
  if (::close(output) != 0) Fail("cannot close", copy);
}

void FlushDirectory(const std::string& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", directory);
  if (::fsync(descriptor) != 0) Fail("cannot flush", directory);
  ::close(descriptor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: durable-copy FILE...\n");
    return 2;
  }
  std::vector<std::string> names(argv + 1, argv + argc);
  std::vector<char> buffer(kBufferSize);
  for (const std::string& name : names) CopyAndFlush(name, name + ".copy", buffer.data());

  for (const std::string& name : names) {
    const std::string copy = name + ".copy";
    if (::rename(copy.c_str(), name.c_str()) != 0) Fail("cannot rename", copy);
  }
  madeCopies.clear();  // renamed: nothing is left to remove

  std::vector<std::string> directories;
  for (const std::string& name : names) {
    const std::string directory = DirectoryOf(name);
    bool seen = false;
    for (const std::string& other : directories) seen = seen || other == directory;
    if (!seen) directories.push_back(directory);
  }
  for (const std::string& directory : directories) FlushDirectory(directory);
  return 0;
}
