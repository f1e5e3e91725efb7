// Every open of the file services takes a regular file alone, and none
// waits for what stands at the name: a FIFO with nobody at its other end
// would hold the run (and the board's lock) for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

constexpr int kHung = 200;

struct ModeCase {
  FileMode mode;
  const char* name;
};

const ModeCase kModes[] = {
    {FileMode::Read, "Read"},
    {FileMode::Write, "Write"},
    {FileMode::ReadWrite, "ReadWrite"},
    {FileMode::Append, "Append"},
    {FileMode::ReadNoLink, "ReadNoLink"},
    {FileMode::WriteNoLink, "WriteNoLink"},
};

// The fault of an open of `name` with `mode`, made in a child process that
// is killed when it has not answered within ten seconds (kHung then).
int FaultOfOpenInChild(const std::string& name, FileMode mode) {
  const pid_t child = ::fork();
  if (child == 0) {
    FileHandle handle;
    const FileFault fault = SystemFileServices().Open(name, mode, handle);
    ::_exit(static_cast<int>(fault));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kHung;
}

void MakeSocket(const fs::path& path) {
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(0, ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ::close(listening);  // the name stays
}

TEST(OpenRegular, RefusesAFifoADeviceASocketAndADirectoryWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo((dir.path() / "FIFO").c_str(), 0666));
  fs::create_symlink("/dev/null", dir.path() / "DEVICE");
  MakeSocket(dir.path() / "SOCKET");
  fs::create_directory(dir.path() / "FOLDER");
  fs::create_symlink(dir.path() / "FIFO", dir.path() / "TOFIFO");
  for (const char* name : {"FIFO", "DEVICE", "SOCKET", "FOLDER", "TOFIFO"}) {
    for (const ModeCase& m : kModes) {
      SCOPED_TRACE(std::string(name) + " opened " + m.name);
      EXPECT_EQ(static_cast<int>(FileFault::AccessError), FaultOfOpenInChild(name, m.mode));
    }
  }
  // A FIFO that someone holds open at its other end is refused as well.
  const int reader = ::open("FIFO", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(static_cast<int>(FileFault::AccessError), FaultOfOpenInChild("FIFO", FileMode::Append));
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(dir.path() / "FIFO"));
}

TEST(OpenRegular, OpensAFileAsBeforeAndItsReadsWait) {
  TempDir dir;
  dir.Write("NEWS.ASC", "kept");
  FileServices& files = SystemFileServices();
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.name);
    FileHandle handle;
    ASSERT_EQ(FileFault::None, files.Open("news.asc", m.mode, handle));
    // What was opened without waiting reads and writes as a blocking file.
    EXPECT_EQ(0, ::fcntl(static_cast<int>(handle.value), F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(FileFault::None, files.Close(handle));
    dir.Write("NEWS.ASC", "kept");
  }
}

TEST(OpenRegular, TheNoLinkModesNeverGoThroughALink) {
  TempDir dir;
  TempDir elsewhere;
  WriteBytes(elsewhere.path() / "TARGET", "kept\n");
  fs::create_symlink(elsewhere.path() / "TARGET", dir.path() / "NEWS.PST");
  fs::create_symlink(elsewhere.path() / "NOTHING", dir.path() / "DANGLING.PST");
  FileServices& files = SystemFileServices();
  for (const char* name : {"NEWS.PST", "DANGLING.PST"}) {
    for (const FileMode mode : {FileMode::ReadNoLink, FileMode::WriteNoLink}) {
      SCOPED_TRACE(name);
      FileHandle handle;
      EXPECT_EQ(FileFault::AccessError, files.Open((dir.path() / name).string(), mode, handle));
    }
  }
  EXPECT_EQ("kept\n", ReadBytes(elsewhere.path() / "TARGET"));
  EXPECT_FALSE(fs::exists(elsewhere.path() / "NOTHING"));
  // The other modes follow a link, as a sysop's linked file wants.
  FileHandle handle;
  ASSERT_EQ(FileFault::None,
            files.Open((dir.path() / "NEWS.PST").string(), FileMode::Read, handle));
  EXPECT_EQ(FileFault::None, files.Close(handle));
}

}  // namespace
}  // namespace corvanto
