#include "door/DoorRun.h"

#include "bulletin/BulletinCommit.h"
#include "bulletin/BulletinNames.h"
#include "bulletin/BulletinScan.h"
#include "door/DoorState.h"
#include "door/HelpScreen.h"
#include "door/NewBulletin.h"
#include "doorline/NumberText.h"
#include "doorline/RunSettings.h"
#include "input/AnswerFile.h"
#include "input/BoardLocks.h"
#include "input/BoardSettings.h"
#include "input/FilePresent.h"
#include "input/PosterIdentity.h"
#include "platform/BoardUser.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screen/ScreenWindow.h"
#include "textio/RunLog.h"
#include "textio/StopRun.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

const Text kEscape = "\x1B";
const Text kBanner =
    kEscape + "[32mCorvanto v1.00 Release by Marbelthorn - Door Works Guild" + kEscape + "[0m\r\n";

void ShowClosingWord() { ShowLocal(kEscape + "[31mDone" + kEscape + "[0m\r\n"); }

// The sysop's line for the article just posted: who, what, from which
// node directory, how many bytes went where, and how long the lock took
// and the run until now.
void LogPost(const DoorState& state, const BulletinCommit& commit) {
  std::string line = "posted " + CallerTextForLog(state.subjectText.view()) + " by " +
                     CallerTextForLog(state.posterName.view()) + " from " + ShownFileName(".") +
                     ":";
  const char* separator = " ";
  for (const Bulletin bulletin : {Bulletin::Ansi, Bulletin::Ascii}) {
    const std::int64_t bytes = commit.CommittedBytes(bulletin);
    if (bytes < 0) continue;
    line += separator + std::to_string(bytes) + " bytes to " +
            ShownFileName(commit.names().Of(bulletin).bytes());
    separator = ", ";
  }
  LogLine(line + "; lock wait " + std::to_string(commit.lockWaitMilliseconds()) + " ms, run " +
          std::to_string(SteadyMilliseconds() - state.startedAt) + " ms");
}

// Only now that both bulletins hold the article may its answer file go.
void UseUpAnswer(BulletinCommit& commit) {
  SetStopOutcome("the article is posted, but its answer file " +
                 ShownFileName(kAnswerFileName.bytes()) + " stays");
  commit.UseUpAnswer();
}

// A board whose lock stays on this machine's mount cannot keep nodes on
// other machines out: the run stops before it changes anything, with the
// door's text for a sharing facility that is not there.
void RefuseUnsharedLocks(const BulletinNames& names) {
  const std::string problem = LockReachProblem(names, ConfiguredOneMachine());
  if (!problem.empty()) {
    StopRunSaying("Advanced feature unavailable", StopPlace::LockBulletins, problem);
  }
}

// Reads both previous bulletins, writes both new ones and commits them
// together, all under the lock that keeps other nodes out meanwhile.
void RebuildBulletins(DoorState& state) {
  RunSettings& settings = state.settings;
  RefuseUnsharedLocks(NamesOf(settings.textfilesDir, settings.filePrefix));
  BulletinCommit commit(NamesOf(settings.textfilesDir, settings.filePrefix));
  const BulletinNames& names = commit.names();
  // The commit marks the article posted until its answer file is used up.
  // A run killed after its renames left it posted: only the answer goes now.
  commit.PostsAnswer(state.entry.key, kAnswerFileName, settings.noKill,
                     EntryAnswer{state.entry.entryName, state.entry.formerKey});
  if (commit.AnswerAlreadyPosted()) {
    LogLine("not posted again: " + CallerTextForLog(state.subjectText.view()) + " by " +
            CallerTextForLog(state.posterName.view()) + " from " + ShownFileName(".") +
            " stands in the bulletins since a run that was stopped after it posted it");
    UseUpAnswer(commit);
    return;
  }

  if (FilePresent(names.ansi)) {
    ShowLocal("Comp_Ansi ");
    OpenPreviousBulletin(names.ansi, settings.retainCount, settings.noEnter, state.previousAnsi);
  }
  if (FilePresent(names.ascii)) {
    ShowLocal("Comp_Ascii ");
    OpenPreviousBulletin(names.ascii, settings.retainCount, settings.noEnter, state.previousAscii);
  }
  if (settings.enterAll) settings.enterAllCode = ByteText(0x05);
  if (settings.writeAnsi) {
    ShowLocal("Writing_Ansi ");
    WriteNewBulletin(commit, Bulletin::Ansi, state);
  }
  if (settings.writeAscii) {
    ShowLocal("Writing_AscII ");
    WriteNewBulletin(commit, Bulletin::Ascii, state);
  }
  commit.Commit();
  LogPost(state, commit);
  UseUpAnswer(commit);
}

}  // namespace

void TakeBoardUser(const Text& commandTail) {
  const BoardUser user = WorkAsBoardUser(BoardDirectoryOf(commandTail));
  if (user.step == BoardUserStep::Refused) {
    SetStopOutcome(user.problem + "; nothing was done");
    StopRun("Permission denied", StopPlace::TakeBoardUser);
  }
  ReleaseLogFile(true);
  if (!user.currentDirectoryProblem.empty()) {
    SetStopOutcome(user.currentDirectoryProblem + ", which holds the answer and drop files: " +
                   "start the door in a node directory that " + user.name +
                   " may use; nothing was done");
    StopRun("Path/File access error", StopPlace::TakeBoardUser);
  }
}

int RunDoor(const Text& commandTail) {
  SetWindow(1, 1, 80, 25);
  DoorState state;
  state.startedAt = SteadyMilliseconds();
  state.settings = BuildRunSettings(commandTail);
  state.posterName = kDefaultPosterName;
  ShowLocal("\r\n" + kEscape + "[0m");
  ShowLocal(kBanner);
  if (HelpRequested(commandTail)) {
    ShowHelpScreen();
    return 0;
  }
  ShowLocal(kEscape + "[32mRetain " + TrimLeft(NumberToText(state.settings.retainCount)) + " " +
            kEscape + "[35m");
  bool rebuilt = false;
  if (FilePresent(kAnswerFileName)) {
    // From here a failure leaves the article where it is, for the next run.
    SetStopOutcome("the article waits in " + ShownFileName(kAnswerFileName.bytes()));
    ShowLocal("Reading ");
    state.entry = ReadAnswerFile();
    // An answer of empty lines only holds no article; it is used up all the same.
    if (state.entry.count > 0) {
      if (FilePresent(kDropFileName)) {
        state.posterName = ReadPosterName(state.settings.keepNameCase ? NameCase::AsWritten
                                                                      : NameCase::Capitalised);
      }
      state.subjectText = TrimLeft(TrimRight(state.entry.lines[0]));
      RebuildBulletins(state);
      rebuilt = true;
    } else if (!state.settings.noKill) {
      DeleteFile(kAnswerFileName);
    }
  }
  ShowClosingWord();
  // A door that the host runs itself keeps the board's web files current,
  // once the bulletins' lock is let go; one that corvanto-post runs from
  // its waiting room leaves them to it, which refreshes once the caller
  // has been told. A failure there is only logged: the article is posted.
  if (rebuilt && state.entry.entryName.empty()) {
    (void)RefreshWebFiles(CurrentFileServices(),
                          NamesOf(state.settings.textfilesDir, state.settings.filePrefix));
  }
  return 0;
}

}  // namespace corvanto
