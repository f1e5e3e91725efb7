#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2e.h"
#include "platform/Files.h"

namespace corvanto {
namespace {

using Clock = std::chrono::steady_clock;
using Names = std::vector<std::string>;

// The tests run under a host process that has no console (ctest under
// Wine has none, and Wine makes none with a window). Each test runs its
// ConsoleChild twin in a console of its own without a window, where the
// twin starts the door on that console and watches it.
void RunInOwnConsole(const std::string& child) {
  char self[MAX_PATH];
  ASSERT_LT(0u, ::GetModuleFileNameA(nullptr, self, sizeof self));
  const ProgramResult run = RunProgramWithConsole(
      self, std::filesystem::current_path(),
      {"--gtest_also_run_disabled_tests", "--gtest_filter=ConsoleChild.DISABLED_" + child});
  std::cout << run.standardOutput;
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_NE(std::string::npos, run.standardOutput.find("[  PASSED  ] 1 test."));
}

// What the console shows, row after row, each row cut at its last non-blank.
std::string ConsoleText() {
  const HANDLE screen =
      ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::string text;
  if (screen != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(screen, &info)) {
    std::vector<char> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      DWORD got = 0;
      ::ReadConsoleOutputCharacterA(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                    &got);
      std::string line(row.data(), got);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
  }
  if (screen != INVALID_HANDLE_VALUE) ::CloseHandle(screen);
  return text;
}

bool WaitForConsoleText(const std::string& wanted, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (ConsoleText().find(wanted) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void TypeKey(char key) {
  const HANDLE input =
      ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  INPUT_RECORD records[2]{};
  for (int index = 0; index < 2; ++index) {
    records[index].EventType = KEY_EVENT;
    records[index].Event.KeyEvent.bKeyDown = index == 0;
    records[index].Event.KeyEvent.wRepeatCount = 1;
    records[index].Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(key & ~0x20);
    records[index].Event.KeyEvent.uChar.AsciiChar = key;
  }
  DWORD written = 0;
  ::WriteConsoleInputA(input, records, 2, &written);
  ::CloseHandle(input);
}

// The twin keeps its own Ctrl+C from ending it; unlike ignoring the event
// outright, a handler is not passed on to the door.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

TEST(Console, TheRunShowsCp437AndPutsTheConsolesPageBack) { RunInOwnConsole("CodePage"); }

TEST(ConsoleChild, DISABLED_CodePage) {
  ASSERT_TRUE(::SetConsoleOutputCP(1252));
  TempDir node;
  // A number the door cannot hold: the failure stop, and with both
  // standard streams on the console, its key wait.
  RunningProgram door = StartProgramOnConsole(CORVANTO_BINARY, node.path(), {"1E400"});
  ASSERT_TRUE(WaitForConsoleText("Hit any key to return to system", 10)) << ConsoleText();
  EXPECT_EQ(437u, ::GetConsoleOutputCP());
  EXPECT_NE(std::string::npos, ConsoleText().find("Overflow in module CORVANTO at address"));
  EXPECT_EQ(-1, door.StatusIfEnded());  // it waits for the key
  TypeKey('x');
  EXPECT_EQ(1, door.Finish().exitStatus);
  EXPECT_EQ(1252u, ::GetConsoleOutputCP());

  // A full run on the console puts the page back as well.
  node.Write("CORVANTO.ASW", "Console news\r\nBody\r\n");
  RunningProgram full = StartProgramOnConsole(CORVANTO_BINARY, node.path(), {});
  EXPECT_EQ(0, full.Finish().exitStatus);
  EXPECT_EQ(1252u, ::GetConsoleOutputCP());
  EXPECT_NE(std::string::npos, node.Read("NEWS.ANS").find("Console news"));
}

TEST(Console, CtrlCAndCtrlBreakEndTheRunThroughTheFailureStop) { RunInOwnConsole("Interrupt"); }

TEST(ConsoleChild, DISABLED_Interrupt) {
  ASSERT_TRUE(::SetConsoleCtrlHandler(KeepRunning, TRUE));
  ASSERT_TRUE(::SetConsoleOutputCP(1252));
  struct Case {
    const char* what;
    DWORD event;
  };
  const Case cases[] = {
      {"Ctrl+C", CTRL_C_EVENT},
      {"Ctrl+Break", CTRL_BREAK_EVENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    node.Write("CORVANTO.ASW", "Interrupted news\r\nBody\r\n");
    node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    node.Write("NEWS.ANS", "old ansi\r\n");
    node.Write("NEWS.ASC", "old ascii\r\n");
    // Another node holds the lock, so the run waits there when the key
    // comes.
    FileHandle other;
    ASSERT_EQ(FileFault::None, SystemFileServices().Lock("NEWS.LCK", 0, other));
    const Names before = node.Listing();
    RunningProgram door = StartProgramOnConsole(CORVANTO_BINARY, node.path(), {});
    // Its output waits in its buffer meanwhile; a second is ample to get
    // there.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(-1, door.StatusIfEnded());
    // To every process of the console (Wine sends to no other group).
    if (!::GenerateConsoleCtrlEvent(c.event, 0)) {
      ASSERT_NE(static_cast<DWORD>(CTRL_C_EVENT), c.event);
      std::cout << "skipped " << c.what << ": this console cannot send it (Wine sends Ctrl+C "
                << "alone); the door takes both the same way\n";
      ASSERT_EQ(FileFault::None, SystemFileServices().Unlock(other));
      continue;
    }
    const auto sent = Clock::now();
    const int status = door.Finish().exitStatus;
    const double took = std::chrono::duration<double>(Clock::now() - sent).count();
    ASSERT_EQ(FileFault::None, SystemFileServices().Unlock(other));
    EXPECT_EQ(1, status);
    EXPECT_LT(took, 5.0) << "it ended by the lock's own wait";
    EXPECT_NE(std::string::npos, ConsoleText().find("Interrupted in module CORVANTO at address"))
        << ConsoleText();
    EXPECT_EQ("old ansi\r\n", node.Read("NEWS.ANS"));
    EXPECT_EQ("old ascii\r\n", node.Read("NEWS.ASC"));
    EXPECT_EQ(before, node.Listing());
    EXPECT_EQ(1252u, ::GetConsoleOutputCP());
  }
}

TEST(Console, ClosingTheConsoleEndsTheRunThroughTheFailureStop) {
  GTEST_SKIP() << "a console without a window cannot be closed from a test (and Wine makes no "
                  "window without a display); the close event takes the Ctrl+C path above, "
                  "with the handler holding the process until the stop has ended it";
}

}  // namespace
}  // namespace corvanto
