// The caller's line on a Windows socket: what a Wine run can show. The
// socket is made here in the test process (an inherited one is no socket to
// a child under Wine); the far end plays the caller.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/CallerInput.h"

namespace corvanto {
namespace {

// A connected loopback pair: `ours` for the caller's line, `theirs` for
// the caller; a listener is kept for a socket that is not connected.
class SocketPair {
 public:
  SocketPair() {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    theirs = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (::connect(theirs, reinterpret_cast<sockaddr*>(&address), size) != 0) return;
    ours = ::accept(listener_, nullptr, nullptr);
  }
  ~SocketPair() {
    DropCallerSocket();
    for (const SOCKET socket : {ours, theirs, listener_}) {
      if (socket != INVALID_SOCKET) ::closesocket(socket);
    }
    ::WSACleanup();
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  SOCKET listener() const { return listener_; }
  static std::uint64_t Handle(SOCKET socket) { return static_cast<std::uint64_t>(socket); }

  SOCKET ours = INVALID_SOCKET;
  SOCKET theirs = INVALID_SOCKET;

 private:
  SOCKET listener_ = INVALID_SOCKET;
};

// Standard input as a host leaves it for the test's length.
class StandardInputAs {
 public:
  explicit StandardInputAs(HANDLE input) : saved_(::GetStdHandle(STD_INPUT_HANDLE)) {
    ::SetStdHandle(STD_INPUT_HANDLE, input);
  }
  ~StandardInputAs() { ::SetStdHandle(STD_INPUT_HANDLE, saved_); }
  StandardInputAs(const StandardInputAs&) = delete;
  StandardInputAs& operator=(const StandardInputAs&) = delete;

 private:
  HANDLE saved_;
};

TEST(CallerSocket, OnlyAConnectedStreamSocketIsTaken) {
  SocketPair pair;
  ASSERT_NE(INVALID_SOCKET, pair.ours);
  const HANDLE file =
      ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  StandardInputAs noCaller(file);
  struct Case {
    const char* name;
    std::uint64_t handle;
  };
  const Case cases[] = {
      {"a file", reinterpret_cast<std::uintptr_t>(file)},
      {"a listening socket", SocketPair::Handle(pair.listener())},
      {"nothing open", 0x7FFF0},
      {"too large for a handle", UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallerSocketUse::NotASocket, UseCallerSocket(c.handle, false));
  }
  EXPECT_EQ(CallerSocketUse::Socket, UseCallerSocket(SocketPair::Handle(pair.ours), false));
  ::CloseHandle(file);
}

// A host that stands between gives the caller on pipes; the socket that
// stays open beside them is left to it, unless the command line names it.
TEST(CallerSocket, APipeOnStandardInputKeepsTheStandardStreams) {
  SocketPair pair;
  ASSERT_NE(INVALID_SOCKET, pair.ours);
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 4096));
  StandardInputAs hostPipe(read);
  EXPECT_EQ(CallerSocketUse::StandardStreams,
            UseCallerSocket(SocketPair::Handle(pair.ours), false));
  EXPECT_EQ(CallerSocketUse::Socket, UseCallerSocket(SocketPair::Handle(pair.ours), true));
  ::CloseHandle(read);
  ::CloseHandle(write);
}

// The caller's bytes go both ways on the socket, a program started later
// would not inherit it, and the caller's hang-up closes the input.
TEST(CallerSocket, TheCallersBytesGoOnTheSocketUntilTheCallerHangsUp) {
  SocketPair pair;
  ASSERT_NE(INVALID_SOCKET, pair.ours);
  ::SetHandleInformation(reinterpret_cast<HANDLE>(pair.ours), HANDLE_FLAG_INHERIT,
                         HANDLE_FLAG_INHERIT);
  ASSERT_EQ(CallerSocketUse::Socket, UseCallerSocket(SocketPair::Handle(pair.ours), true));
  DWORD flags = HANDLE_FLAG_INHERIT;
  ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(pair.ours), &flags));
  EXPECT_EQ(0u, flags & HANDLE_FLAG_INHERIT);

  OpenCallerInput();
  const std::string shown = "Subject: \xFF\xFF";
  ASSERT_TRUE(SendToCaller(shown, 5000));
  std::string got;
  while (got.size() < shown.size()) {
    char block[64];
    const int size = ::recv(pair.theirs, block, sizeof block, 0);
    ASSERT_GT(size, 0);
    got.append(block, static_cast<std::size_t>(size));
  }
  EXPECT_EQ(shown, got);

  ASSERT_EQ(3, ::send(pair.theirs, "ab\r", 3, 0));
  std::string keys;
  char byte = 0;
  while (keys.size() < 3 && ReadCallerByte(5000, byte) == CallerRead::Byte) keys += byte;
  EXPECT_EQ("ab\r", keys);
  ::closesocket(pair.theirs);
  pair.theirs = INVALID_SOCKET;
  EXPECT_EQ(CallerRead::Closed, ReadCallerByte(5000, byte));
  CloseCallerInput();
}

// A caller who stops reading holds a send no longer than its time; from
// then on the caller is gone.
TEST(CallerSocket, ACallerWhoStopsReadingIsGoneAtTheSendsTime) {
  SocketPair pair;
  ASSERT_NE(INVALID_SOCKET, pair.ours);
  ASSERT_EQ(CallerSocketUse::Socket, UseCallerSocket(SocketPair::Handle(pair.ours), true));
  const std::string bytes(64 << 20, 'x');  // far more than the connection holds
  EXPECT_FALSE(SendToCaller(bytes, 300));
  EXPECT_FALSE(SendToCaller("x", 300));
}

}  // namespace
}  // namespace corvanto
