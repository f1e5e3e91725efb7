#pragma once

#include <cstddef>
#include <vector>

#include "bulletin/BulletinScan.h"
#include "door/RunSettings.h"
#include "textio/Text.h"

namespace corvanto {

/// The working values one phase of a run leaves for the next. The run owns
/// the only instance and hands it to each phase; no phase keeps its own.
struct DoorState {
  RunSettings settings;
  std::vector<Text> entryLines;        // the new article: [0] the subject, then the body
  int entryLineCount = 0;              // how many of entryLines belong to the article
  Text posterName = "SysOp";           // unless the door drop file names a caller
  Text subjectText;                    // line 1 without blanks at either end
  PreviousBulletin previousAnsiLines;  // where the lines to carry stand in the old one
  std::size_t ansiCarryLimit = 0;      // lines 3 to limit - 1 are carried; 0: none
  PreviousBulletin previousAsciiLines;
  std::size_t asciiCarryLimit = 0;
};

/// textfilesDir + filePrefix + ".ANS", put together anew at each use.
Text AnsiBulletinName(const RunSettings& settings);
/// textfilesDir + filePrefix + ".ASC".
Text AsciiBulletinName(const RunSettings& settings);
/// textfilesDir + filePrefix + ".LCK": the lock that one run at a time holds.
Text BulletinLockName(const RunSettings& settings);

}  // namespace corvanto
