#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "textio/Text.h"

namespace corvanto {

/// Where a failure stop arose: a fixed code per operation, shown as XXXX:XXXX
/// (the area, then the operation), so the same fault prints the same address
/// on every run.
enum class StopPlace : std::uint32_t {
  ReadNumber = 0x1200'0010,
  NumberType = 0x1200'0020,
  OpenFile = 0x1300'0010,
  ReadFile = 0x1300'0020,
  WriteFile = 0x1300'0030,
  MeasureFile = 0x1300'0040,
  CloseFile = 0x1300'0050,
  DeleteFile = 0x1300'0060,
  ReadPastEnd = 0x1300'0070,
  TextLimit = 0x1300'0080,
  ProbeFile = 0x1400'0010,
  ReadPrevious = 0x1500'0010,
  CreateReplacement = 0x1600'0010,
  FlushReplacement = 0x1600'0020,
  CommitReplacement = 0x1600'0030,
  LockBulletins = 0x1600'0050,
  ClearLeftovers = 0x1600'0060,
  KeepBackup = 0x1600'0070,
  SettleMarkers = 0x1600'0080,
  MarkCommit = 0x1600'0090,
  TakeBoardUser = 0x1650'0010,  // root taking the board's user
  AdminCommand = 0x1700'0010,   // the admin tool's own checks
  CheckSetUp = 0x1800'0010,     // the questionnaire's checks before the caller types
  UsageError = 0x1900'0010,     // a program's own command line: it ends with status 2
};

/// What the failure stop undoes before it reports: the work in hand that
/// must not outlive a failed run (a commit of new files not yet made).
class StopCleanup {
 public:
  virtual ~StopCleanup() = default;
  /// Puts everything back as it was before the work began; never stops.
  virtual void Abandon() noexcept = 0;
};

/// Ends the run on a failure that no phase handles. Runs the cleanup that is
/// set, so no half-written file replaces an old one; writes the log line
/// (RunLog.h) that says in plain words what failed, at which step, and what
/// became of the work (SetStopOutcome); then the report: by default CR LF,
/// `message`, " in module CORVANTO at address ", the place and CR LF to
/// standard output, and a wait for a key (at most 30 seconds, or until input
/// closes) when both standard streams are terminals; exits with status 1
/// (2 for StopPlace::UsageError, a command line the program does not take).
[[noreturn]] void StopRun(const Text& message, StopPlace place);
/// The same for a failure on the file `fileName` (a DOS name), which the log
/// line names.
[[noreturn]] void StopRunOnFile(const Text& message, StopPlace place, std::string_view fileName);

/// The stop for a failure that the door's text `message` names only in
/// part: the log line says `words` instead.
[[noreturn]] void StopRunSaying(const Text& message, StopPlace place, const std::string& words);

/// The one place where a file service's fault becomes a failure stop:
/// returns at FileFault::None, stops the run with the fault's message
/// otherwise (naming `fileName` in the log line, where it is given).
void CheckFileCall(FileFault fault, StopPlace place);
void CheckFileCall(FileFault fault, StopPlace place, std::string_view fileName);

/// What the log line of a failure stop says became of the work, set as the
/// run goes on ("the article waits in /srv/bbs/node1"); empty: nothing.
void SetStopOutcome(std::string outcome);

/// Sets the cleanup that a failure stop runs (one at a time; nullptr: none).
void SetStopCleanup(StopCleanup* cleanup);

/// How a program tells of its failure stop, chosen once by its main: the
/// door's report is the default (the message in its DOS form on standard
/// output, then the key wait); the front end and the sysop's tool set their
/// own. It runs after the cleanup, with `account`, the log line's text
/// ("failed opening a file /srv/bbs/NEWS.ANS: No such file or directory
/// (...)"); the process then ends with status 1.
using StopReport = void (*)(const Text& message, StopPlace place, const std::string& account);
void SetStopReport(StopReport report);

/// The place as the door's report shows it: "1400:0010".
std::string StopAddressOf(StopPlace place);

/// Tests only: called with the message after the cleanup, instead of the
/// report and the exit (it throws). It must not return; nullptr restores the
/// real stop.
using StopInterceptor = void (*)(const Text& message);
void UseStopInterceptor(StopInterceptor interceptor);

}  // namespace corvanto
