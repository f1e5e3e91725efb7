#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

std::atomic<bool> signalCaught{false};

void NoteSignal(int) { signalCaught = true; }

// Bytes that tell their place: a lost or repeated piece shows.
std::string Numbered(std::size_t size) {
  std::string bytes;
  for (std::size_t at = 0; bytes.size() < size; ++at) bytes += std::to_string(at) + ' ';
  bytes.resize(size);
  return bytes;
}

// A signal that arrives while write(2) waits on a full pipe ends the call
// with part of the bytes written: the services write the rest.
TEST(PosixFileServices, WriteTheRestAfterTheSystemTookPartOfTheBytes) {
  int pipeEnds[2];
  ASSERT_EQ(0, ::pipe(pipeEnds));
  struct sigaction catcher {
  }, previous{};
  catcher.sa_handler = NoteSignal;  // no SA_RESTART: the write returns early
  sigemptyset(&catcher.sa_mask);
  ASSERT_EQ(0, ::sigaction(SIGUSR1, &catcher, &previous));
  signalCaught = false;

  // Many times what the pipe holds, so the write is still waiting when the
  // reader, having taken a first part, sends the signal.
  const std::string bytes = Numbered(4 << 20);
  const pthread_t writer = ::pthread_self();
  std::string received;
  std::thread reader([&] {
    char block[4096];
    bool signalled = false;
    for (;;) {
      const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
      if (got <= 0) break;
      received.append(block, static_cast<std::size_t>(got));
      if (!signalled && received.size() >= 256 * 1024) {
        signalled = true;
        ::pthread_kill(writer, SIGUSR1);
      }
    }
  });
  const FileFault written =
      SystemFileServices().Write(FileHandle{pipeEnds[1]}, bytes.data(), bytes.size());
  ::close(pipeEnds[1]);
  reader.join();
  ::close(pipeEnds[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(signalCaught) << "the write was not interrupted";
  EXPECT_EQ(FileFault::None, written);
  EXPECT_EQ(bytes.size(), received.size());
  EXPECT_TRUE(bytes == received) << "the bytes came out changed";
}

// The largest file that this process may write, as a quota would, with
// SIGXFSZ ignored so that the system says EFBIG: a write past it takes the
// bytes up to it and no more. A write that cannot finish fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    previousAction_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousAction_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousAction_)(int) = SIG_DFL;
};

TEST(PosixFileServices, FailAWriteThatTheSystemCannotFinish) {
  constexpr rlim_t kLimit = 100'000;
  const std::string bytes = Numbered(3 * kLimit);
  struct Case {
    const char* name;
    std::function<std::string()> write;  // the message the write ended with
  };
  const Case cases[] = {
      {"the file services",
       [&] {
         FileServices& files = SystemFileServices();
         FileHandle handle;
         EXPECT_EQ(FileFault::None, files.Open("OUT.TXT", FileMode::Write, handle));
         const FileFault fault = files.Write(handle, bytes.data(), bytes.size());
         (void)files.Close(handle);
         return std::string(fault == FileFault::None ? "" : FileFaultMessage(fault));
       }},
      {"a text file of the door",
       [&] {
         return StopMessageOf([&] {
           TextFile file = OpenOutput("OUT.TXT");
           WriteText(file, bytes);
           CloseFile(file);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string message;
    {
      const FileSizeLimit limit(kLimit);
      message = c.write();
    }
    EXPECT_EQ("Disk full", message);
    EXPECT_EQ(kLimit, dir.Read("OUT.TXT").size()) << "the system took the bytes up to its limit";
  }
}

}  // namespace
}  // namespace corvanto
