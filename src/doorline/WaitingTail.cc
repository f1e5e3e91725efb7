/*
 * Runs a saved tail through the door's own settings reader, which returns a fault instead of
 * stopping the run.
 */
#include "doorline/WaitingTail.h"

#include "bulletin/BulletinNames.h"
#include "doorline/CommandLine.h"
#include "doorline/RunSettings.h"

namespace corvanto {

DoorTailReading ReadTailAsDoor(const std::string& tail) {
  const Text doorTail = CommandTailOf(tail);
  RunSettings settings;
  DoorTailReading reading;
  reading.readable = ReadRunSettings(doorTail, settings) == SettingsFault::None;
  // These names are built even for an unreadable tail: the reader sets the board's place before
  // the date and numbers that can fail.
  const BulletinNames names = NamesOf(settings.textfilesDir, settings.filePrefix);
  reading.bulletinStem = names.stem.bytes();
  reading.waitingName = names.waiting.bytes();
  reading.postedDate = settings.postedDate.bytes();
  reading.helpRequested = HelpRequested(doorTail);
  reading.keepsAnswer = settings.noKill;
  reading.keepsNameCase = settings.keepNameCase;
  return reading;
}

}  // namespace corvanto
