#include "door/DoorRun.h"

#include "bulletin/AnsiBulletin.h"
#include "bulletin/AsciiBulletin.h"
#include "bulletin/BulletinScan.h"
#include "door/DoorState.h"
#include "door/NumberText.h"
#include "door/RunSettings.h"
#include "input/AnswerFile.h"
#include "input/FilePresent.h"
#include "input/PosterIdentity.h"
#include "screen/ScreenWindow.h"
#include "textio/Replacement.h"

namespace corvanto {
namespace {

const Text kEscape = "\x1B";
const Text kBanner =
    kEscape + "[32mCorvanto v1.00 Release by Marbelthorn - Door Works Guild" + kEscape + "[0m\r\n";

void ShowClosingWord() { ShowLocal(kEscape + "[31mDone" + kEscape + "[0m\r\n"); }

// Reads both previous bulletins, writes both new ones and commits them
// together, all under the lock that keeps other nodes out meanwhile.
void RebuildBulletins(DoorState& state) {
  RunSettings& settings = state.settings;
  HoldBulletinLock(BulletinLockName(settings));
  RemoveLeftoverReplacements(settings.textfilesDir + settings.filePrefix);

  if (FilePresent(AnsiBulletinName(settings))) {
    ShowLocal("Comp_Ansi ");
    ScanPreviousBulletin(AnsiBulletinName(settings), settings.retainCount, settings.noEnter,
                         state.previousAnsiLines, state.ansiCarryLimit);
  }
  if (FilePresent(AsciiBulletinName(settings))) {
    ShowLocal("Comp_Ascii ");
    ScanPreviousBulletin(AsciiBulletinName(settings), settings.retainCount, settings.noEnter,
                         state.previousAsciiLines, state.asciiCarryLimit);
  }
  if (settings.enterAll) settings.enterAllCode = ByteText(0x05);
  if (settings.writeAnsi) {
    ShowLocal("Writing_Ansi ");
    WriteAnsiBulletin(state);
  }
  if (settings.writeAscii) {
    ShowLocal("Writing_AscII ");
    WriteAsciiBulletin(state);
  }
  CommitReplacements();
  ReleaseBulletinLock();
}

}  // namespace

int RunDoor(const Text& commandTail) {
  SetWindow(1, 1, 80, 25);
  DoorState state;
  state.settings = BuildRunSettings(commandTail);
  state.posterName = "SysOp";
  ShowLocal("\r\n" + kEscape + "[0m");
  ShowLocal(kBanner);
  if (HelpRequested(commandTail)) {
    ShowHelpScreen();
    return 0;
  }
  ShowLocal(kEscape + "[32mRetain " + TrimLeft(NumberToText(state.settings.retainCount)) + " " +
            kEscape + "[35m");
  if (FilePresent(kAnswerFileName)) {
    ShowLocal("Reading ");
    ReadAnswerFile(state);
    // An answer of empty lines only holds no article; it is used up all the same.
    if (state.entryLineCount > 0) {
      if (FilePresent(kDropFileName)) state.posterName = ReadPosterName();
      state.subjectText = TrimLeft(TrimRight(state.entryLines[0]));
      RebuildBulletins(state);
    }
    // Only now that both bulletins hold the article may its answer file go.
    if (!state.settings.noKill) DeleteFile(kAnswerFileName);
  }
  ShowClosingWord();
  return 0;
}

}  // namespace corvanto
