#pragma once

#include <string>

namespace corvanto {

/// What the door reads in a waiting entry's tail, as far as the waiting
/// room checks it before the door runs on it.
struct DoorTailReading {
  bool readable = false;       // the door takes the tail without a stop
  std::string bulletinStem;    // its textfiles directory and prefix, as run inside the entry
  std::string waitingName;     // that board's waiting room (BulletinNames' `waiting`), the same way
  std::string postedDate;      // the /DATED( date; empty: none
  bool helpRequested = false;  // the door would show its help and post nothing
  bool keepsAnswer = false;    // /NOKILL
  bool keepsNameCase = false;  // /KEEPCASE
};

/// How the door reads `tail`, the command tail saved with a waiting entry
/// (skipped, cut and upper-cased as its own command line is), for the
/// waiting room's check before the door runs on it. A tail the door would
/// stop on is not readable.
DoorTailReading ReadTailAsDoor(const std::string& tail);

}  // namespace corvanto
