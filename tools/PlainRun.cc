// plain-run: the yardstick for the door's benchmark. It does the file work of
// a full run and nothing else: reads each input file whole in 64 KiB blocks,
// writes each output of the given size to a temporary file in 64 KiB blocks,
// flushes it to disk, renames every output over its old name once all are
// written, and flushes the directories. No lines, no lock, no screen.
//
//   plain-run INPUT... -- OUTPUT SIZE [OUTPUT SIZE]...
//
// POSIX only; paths are this system's own.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;  // the door's own transfer size

struct Output {
  std::string name;
  std::string temporary;
  long long size = 0;
};

[[noreturn]] void Fail(const std::string& what, const std::string& name) {
  std::fprintf(stderr, "plain-run: %s %s: %s\n", what.c_str(), name.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

void ReadWhole(const std::string& name, std::vector<char>& block) {
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", name);
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", name);
    if (got == 0) break;
  }
  ::close(descriptor);
}

void WriteAndFlush(const Output& output, const std::vector<char>& block) {
  const int descriptor =
      ::open(output.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) Fail("cannot create", output.temporary);
  for (long long left = output.size; left > 0;) {
    const std::size_t size =
        left < static_cast<long long>(block.size()) ? static_cast<std::size_t>(left) : block.size();
    const ssize_t put = ::write(descriptor, block.data(), size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail("cannot write", output.temporary);
    left -= put;
  }
  if (::fsync(descriptor) != 0) Fail("cannot flush", output.temporary);
  if (::close(descriptor) != 0) Fail("cannot close", output.temporary);
}

void FlushDirectory(const std::string& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", directory);
  if (::fsync(descriptor) != 0) Fail("cannot flush", directory);
  ::close(descriptor);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: plain-run INPUT... -- OUTPUT SIZE [OUTPUT SIZE]...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::vector<Output> outputs;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) inputs.emplace_back(argv[at]);
  if (at == argc || (argc - at - 1) % 2 != 0 || argc - at - 1 == 0) Usage();
  for (++at; at < argc; at += 2) {
    char* end = nullptr;
    const long long size = std::strtoll(argv[at + 1], &end, 10);
    if (*end != '\0' || size < 0) Usage();
    outputs.push_back(Output{argv[at], std::string(argv[at]) + ".TMP", size});
  }

  std::vector<char> block(kBlockSize, ' ');
  for (const std::string& input : inputs) ReadWhole(input, block);
  for (const Output& output : outputs) WriteAndFlush(output, block);
  for (const Output& output : outputs) {
    if (::rename(output.temporary.c_str(), output.name.c_str()) != 0) {
      Fail("cannot rename", output.temporary);
    }
  }
  std::vector<std::string> directories;
  for (const Output& output : outputs) {
    const std::string directory = DirectoryOf(output.name);
    bool seen = false;
    for (const std::string& other : directories) seen = seen || other == directory;
    if (!seen) directories.push_back(directory);
  }
  for (const std::string& directory : directories) FlushDirectory(directory);
  return 0;
}
