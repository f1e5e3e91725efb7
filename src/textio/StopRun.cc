/*
 * Ends a failed run in one fixed order: undo the work in hand, write the log line, report the
 * failure, end the process. The public stops and every real file fault lead to StopSaying, which
 * takes that path and does not hand control back. PlainWordsOf and StepOf turn the message and the
 * place into the log's plain words. The cleanup, outcome, report and interceptor are variables
 * shared by the whole file, so a setter only counts if it ran before the failure.
 */
#include "textio/StopRun.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

constexpr int kSettleMilliseconds = 100;

// Declared ahead because `report` takes its address before the definition below.
void ReportAsTheDoor(const Text& message, StopPlace place, const std::string& account);

StopInterceptor interceptor = nullptr;
StopReport report = &ReportAsTheDoor;
// Borrowed, not owned: nothing here deletes it, so whoever sets it must set another or nullptr
// before the object goes away.
StopCleanup* cleanup = nullptr;
// Stays until the next SetStopOutcome, so a stop adds whatever text was set last, even if the work
// has moved on since.
std::string outcome;

void ReportAsTheDoor(const Text& message, StopPlace place, const std::string& /*account*/) {
  WriteStandardOutput("\r\n" + message.bytes() + " in module CORVANTO at address " +
                      StopAddressOf(place) + "\r\n");
  if (StandardStreamsAreTerminals()) {
    WriteStandardOutput("\r\nHit any key to return to system");
    // The prompt has no line end, so it is flushed before the wait; otherwise it could sit in a
    // buffer while the program waits for the answer to it.
    FlushStandardOutput();
    Pause(kSettleMilliseconds);
    // A caller who hung up closes standard input; a hidden console times out.
    (void)WaitForKey(WaitLimitSeconds());
    WriteStandardOutput("\r\n");
  }
}

// What the failure table's message means, in the sysop's words.
std::string PlainWordsOf(const std::string& message, StopPlace place) {
  struct Meaning {
    const char* message;
    const char* words;
  };
  static constexpr Meaning kMeanings[] = {
      {"Path not found", "a directory in the way does not exist"},
      {"File not found", "the file does not exist"},
      {"Path/File access error",
       "this user may not open or change the file there, or it is no plain file"},
      {"Disk full", "the disk is full"},
      {"Too many files", "too many files are open"},
      {"Device I/O error", "the disk reported a read or write error"},
      {"Device unavailable", "the drive or device does not exist"},
      {"Disk not ready", "the disk is not ready"},
      {"Disk media error", "the disk's medium is damaged"},
      {"Device fault", "the device reported a fault"},
      {"Interrupted", "the program was asked to end"},
      {"Input past end of file", "the file ends before the lines it must hold"},
      {"Illegal function call", "a line or text is longer than 32767 bytes"},
      {"Overflow", "a number on the command line is too large"},
      {"Type mismatch", "a number on the command line does not fit its type mark"},
  };
  // Kept out of the table because its meaning depends on the place: the same message stands for a
  // held lock, a bulletin that changed, a refused user or a protected file.
  if (message == "Permission denied") {
    if (place == StopPlace::LockBulletins) {
      return "another run held the bulletins' lock for " + std::to_string(WaitLimitSeconds()) +
             " s";
    }
    if (place == StopPlace::ReadPrevious) return "the bulletin changed while it was read";
    if (place == StopPlace::TakeBoardUser) return "root may not work on this board as it stands";
    return "the file or disk is write-protected or in use";
  }
  for (const Meaning& meaning : kMeanings) {
    if (message == meaning.message) return meaning.words;
  }
  // A message that the table does not know comes back unchanged. LogStop sees that the words equal
  // the message and leaves out the bracket with message and address.
  return message;
}

// The step at which the run stopped.
const char* StepOf(StopPlace place) {
  // There is no default label, so a compiler that checks switches over enums can point out a new
  // StopPlace that has no step here.
  switch (place) {
    case StopPlace::ReadNumber:
    case StopPlace::NumberType:
      return "reading the command line";
    case StopPlace::OpenFile:
      return "opening a file";
    case StopPlace::ReadFile:
    case StopPlace::ReadPastEnd:
    case StopPlace::TextLimit:
      return "reading a file";
    case StopPlace::WriteFile:
      return "writing a file";
    case StopPlace::MeasureFile:
      return "measuring a file";
    case StopPlace::CloseFile:
      return "closing a file";
    case StopPlace::DeleteFile:
      return "deleting a file";
    case StopPlace::ProbeFile:
      return "looking for a file";
    case StopPlace::ReadPrevious:
      return "reading the previous bulletin";
    case StopPlace::CreateReplacement:
      return "creating a new bulletin";
    case StopPlace::FlushReplacement:
      return "putting the new bulletins on the disk";
    case StopPlace::CommitReplacement:
      return "replacing the bulletins";
    case StopPlace::LockBulletins:
      return "locking the bulletins";
    case StopPlace::ClearLeftovers:
      return "clearing what a killed run left";
    case StopPlace::KeepBackup:
      return "keeping a backup of the bulletins";
    case StopPlace::SettleMarkers:
      return "telling whether a killed run posted its article";
    case StopPlace::MarkCommit:
      return "marking the commit beside the bulletins";
    case StopPlace::TakeBoardUser:
      return "taking the board's user";
    // With no step named, the log line goes from "failed" straight to the file name or the colon.
    // LogStop has already returned for the last two before it asks for a step.
    case StopPlace::AdminCommand:
    case StopPlace::CheckSetUp:
    case StopPlace::UsageError:
      break;
  }
  return "";
}

// "failed writing a file /srv/bbs/NEWS.ANS.1A2B.TMP: the disk is full
// ("Disk full" at 1300:0030); the article waits in /srv/bbs/node1".
std::string LogStop(const Text& message, StopPlace place, std::string_view fileName,
                    const char* plainWords) {
  // A set-up that cannot serve: the message is the whole reason.
  if (place == StopPlace::CheckSetUp || place == StopPlace::UsageError) {
    LogFailureLine("refused: " + message.bytes());
    return "refused: " + message.bytes();
  }
  std::string line = "failed";
  if (const char* step = StepOf(place); *step != '\0') line += std::string(" ") + step;
  if (!fileName.empty()) line += " " + ShownFileName(std::string(fileName));
  // Words handed in by the caller win over the table, which knows only the message and the place.
  const std::string words =
      plainWords != nullptr ? plainWords : PlainWordsOf(message.bytes(), place);
  line += ": " + words;
  if (words != message.bytes()) {
    line += " (\"" + message.bytes() + "\" at " + StopAddressOf(place) + ")";
  }
  if (!outcome.empty()) line += "; " + outcome;
  LogFailureLine(line);
  return line;
}

}  // namespace

std::string StopAddressOf(StopPlace place) {
  const auto code = static_cast<std::uint32_t>(place);
  // Four digits, a colon, four digits and the closing 00h take 10 of the 16 bytes. ReadPrevious,
  // 0x15000010, shifts down to 1500 and masks to 0010, which gives "1500:0010".
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(code >> 16),
                static_cast<unsigned>(code & 0xFFFFu));
  return address;
}

void StopRun(const Text& message, StopPlace place) { StopRunOnFile(message, place, {}); }

namespace {

// The stop, with the log line in `plainWords` where the message is a text
// that says something else.
[[noreturn]] void StopSaying(const Text& message, StopPlace place, std::string_view fileName,
                             const char* plainWords) {
  // The name may be that of a file the cleanup closes, so it is kept first.
  const std::string failedFile(fileName);
  // The cleanup comes first: whatever happens to standard output, no
  // half-written bulletin replaces an old one and the lock is let go.
  if (StopCleanup* pending = cleanup) {
    // Cleared before the call, so that the same work is not abandoned twice when an interceptor
    // throws and the process later stops again.
    cleanup = nullptr;
    pending->Abandon();
  }
  const std::string account = LogStop(message, place, failedFile, plainWords);
  // The cleanup and the log line are done by now, so a test that catches the interceptor's
  // exception sees the effects of both.
  if (interceptor) {
    interceptor(message);
  }
  report(message, place, account);
  EndProcess(place == StopPlace::UsageError ? 2 : 1);
}

}  // namespace

void StopRunOnFile(const Text& message, StopPlace place, std::string_view fileName) {
  StopSaying(message, place, fileName, nullptr);
}

void StopRunSaying(const Text& message, StopPlace place, const std::string& words) {
  StopSaying(message, place, {}, words.c_str());
}

void CheckFileCall(FileFault fault, StopPlace place) { CheckFileCall(fault, place, {}); }

// Picks the log's words in order: the fault's own plain words, then the system's reason if plain
// wording is on, and otherwise none. A lock that stayed held skips the second step, so that
// PlainWordsOf can word it by its place.
void CheckFileCall(FileFault fault, StopPlace place, std::string_view fileName) {
  if (fault == FileFault::None) return;
  std::string words;
  if (const char* plain = FileFaultPlainWords(fault)) {
    words = plain;
  } else if (CurrentFaultWording() == FaultWording::Plain &&
             !(fault == FileFault::PermissionDenied && place == StopPlace::LockBulletins)) {
    // The front end and the sysop's tool give the system's own reason; a
    // lock that stayed held is no error of the system's.
    words = FaultReason(fault);
  }
  // Empty `words` become nullptr, which sends LogStop to the table; an empty string passed on
  // would be logged as the reason.
  StopSaying(FileFaultMessage(fault), place, fileName, words.empty() ? nullptr : words.c_str());
}

void SetStopOutcome(std::string text) { outcome = std::move(text); }

// The cleanup set before is forgotten, not run: its work must be finished or abandoned by its
// owner.
void SetStopCleanup(StopCleanup* replacement) { cleanup = replacement; }

void SetStopReport(StopReport replacement) {
  // nullptr brings back the door's report, so `report` is never null and StopSaying can call it
  // without a test.
  report = replacement ? replacement : &ReportAsTheDoor;
}

void UseStopInterceptor(StopInterceptor replacement) { interceptor = replacement; }

}  // namespace corvanto
