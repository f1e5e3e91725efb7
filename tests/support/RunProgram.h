#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanto {

/// The exit status of a program that Kill ended, on every OS (128 + SIGKILL,
/// as a POSIX shell shows it).
constexpr int kKilledStatus = 137;
/// The exit status of a program that could not be started.
constexpr int kNotStartedStatus = 127;

/// How a program of this system ends a line on its standard streams in
/// text mode: "\n" on POSIX, "\r\n" on Windows.
extern const std::string_view kTextLineEnd;

/// Puts `name`=`value` into this process's environment, so every program
/// it starts meanwhile finds it, and takes it out again at the end.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
};

struct ProgramResult {
  int exitStatus;              // the exit code, or 128 + the signal that ended it
  std::string standardOutput;  // every byte it wrote there
  std::string standardError;   // the same, when StandardError::Collected
};

/// Ends this process at once, as Kill ends a started one: no destructors run
/// and no pending output is written; its parent sees kKilledStatus.
[[noreturn]] void KillThisProcess();

/// What the program finds on its standard input.
enum class StandardInput {
  NullDevice,  // reads end at once, so a failure stop never waits for a key
  Closed,      // no standard input at all, as for a caller who hung up
  Console,     // Windows, StartProgramOnConsole only: the console's input and screen
};

/// What becomes of the program's standard output when it runs on its own.
enum class StandardOutput {
  NullDevice,  // dropped
  Collected,   // kept for Finish
};

/// What becomes of the program's standard error.
enum class StandardError {
  Inherited,  // this process's
  Collected,  // kept for Finish beside the output
};

/// A program started by StartProgram, running while the test goes on. The
/// destructor kills it and waits for it when it still runs.
class RunningProgram {
 public:
  RunningProgram() = default;
  /// For the launchers: takes over a started process and its output pipe,
  /// or stands for a program that ended before it began (`status`).
  RunningProgram(std::intptr_t process, std::intptr_t output, int status = -1,
                 std::intptr_t error = -1)
      : process_(process), output_(output), error_(error), status_(status) {}
  RunningProgram(RunningProgram&& other) noexcept;
  RunningProgram& operator=(RunningProgram&& other) noexcept;
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();

  /// Ends the program at once, as a crash or a power cut would: SIGKILL,
  /// TerminateProcess. Nothing happens when it has ended already.
  void Kill();
  /// Waits for the end; gives the exit status (kKilledStatus after Kill)
  /// and the collected output.
  ProgramResult Finish();
  /// The exit status once the program has ended, or -1 while it runs.
  int StatusIfEnded();
  /// The process: a pid on POSIX, a process HANDLE on Windows.
  std::intptr_t process() const { return process_; }

 private:
  void DrainOutput();

  std::intptr_t process_ = -1;  // a pid on POSIX, a process HANDLE on Windows
  std::intptr_t output_ = -1;   // the read end of the output pipe, or -1
  std::intptr_t error_ = -1;    // the read end of the error pipe, or -1
  int status_ = -1;             // known once it has ended
  std::string collected_;
  std::string collectedError_;
};

/// Starts `program` (a path, not looked up in PATH) with `arguments` in
/// `directory` without waiting for it. Its standard error is this
/// process's. POSIX passes `arguments` as argv; Windows hands the program a
/// raw command line, its path and then the arguments joined with one blank
/// each, untouched (no quotes are added), as a host starts a door. A failure
/// to start a process or make a pipe throws std::runtime_error; a program
/// that cannot be found ends with kNotStartedStatus.
RunningProgram StartProgram(const std::string& program, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments,
                            StandardInput standardInput = StandardInput::NullDevice,
                            StandardOutput standardOutput = StandardOutput::Collected,
                            StandardError standardError = StandardError::Inherited);

/// Runs the program as StartProgram does and waits for it to end, with its
/// whole output however long.
ProgramResult RunProgram(const std::string& program, const std::filesystem::path& directory,
                         const std::vector<std::string>& arguments,
                         StandardInput standardInput = StandardInput::NullDevice,
                         StandardError standardError = StandardError::Inherited);

/// Windows only: runs the program as RunProgram does, but in a console of
/// its own that has no window, which it may open as CONIN$ and CONOUT$; its
/// standard output is still collected.
ProgramResult RunProgramWithConsole(const std::string& program,
                                    const std::filesystem::path& directory,
                                    const std::vector<std::string>& arguments);

/// Windows only: starts the program on this process's console, with the
/// console's input and screen as its standard input and output, without
/// waiting for it. Ctrl+C and Ctrl+Break of the console reach it.
RunningProgram StartProgramOnConsole(const std::string& program,
                                     const std::filesystem::path& directory,
                                     const std::vector<std::string>& arguments);

/// POSIX only: a program whose standard input and output are a
/// pseudo-terminal (not its controlling terminal, so closing this side sends
/// it no signal), with output post-processing off, so its bytes arrive as
/// written.
class ProgramOnTerminal {
 public:
  /// Settings put into the program's environment (name, value).
  using Environment = std::vector<std::pair<std::string, std::string>>;

  ProgramOnTerminal(const std::string& program, const std::filesystem::path& directory,
                    const std::vector<std::string>& arguments, const Environment& environment = {});
  ~ProgramOnTerminal();
  ProgramOnTerminal(const ProgramOnTerminal&) = delete;
  ProgramOnTerminal& operator=(const ProgramOnTerminal&) = delete;

  /// Reads what the program shows until `text` appears or `seconds` pass.
  bool WaitForText(const std::string& text, double seconds);
  /// Types one key on the terminal.
  bool Type(char key);
  /// Types `keys` on the terminal in one piece, as a caller's line arrives.
  bool Type(const std::string& keys);
  /// Closes this side of the terminal, as a caller who hangs up.
  void CloseTerminal();
  /// Sends `signal` to the program or, with `wholeGroup`, to its process
  /// group, as a host stops a door: the program leads a group of its own,
  /// which the programs it starts join.
  void SendSignal(int signal, bool wholeGroup);
  /// The exit status once the program has ended, or -1 if it runs on past
  /// `seconds`; the terminal is kept drained meanwhile.
  int ExitWithin(double seconds);
  const std::string& output() const { return output_; }
  /// What the program wrote to its standard error (a file of its own) so far.
  std::string errorOutput() const;

 private:
  int terminal_ = -1;
  int errorFile_ = -1;
  RunningProgram program_;
  std::string output_;
};

}  // namespace corvanto
