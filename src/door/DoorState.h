#pragma once

#include <cstddef>
#include <cstdint>

#include "bulletin/BulletinScan.h"
#include "doorline/RunSettings.h"
#include "input/AnswerFile.h"
#include "input/PosterIdentity.h"
#include "textio/Text.h"

namespace corvanto {

/// The working values one phase of a run leaves for the next. The run owns
/// the only instance and hands each phase the values it needs.
struct DoorState {
  RunSettings settings;
  EntryLines entry;                      // the new article: [0] the subject, then the body
  Text posterName = kDefaultPosterName;  // unless the door drop file names a caller
  Text subjectText;                      // line 1 without blanks at either end
  PreviousBulletin previousAnsi;         // where the lines to carry stand in the old one
  std::size_t ansiCarryLimit = 0;        // lines 3 to limit - 1 are carried; 0: none
  PreviousBulletin previousAscii;
  std::size_t asciiCarryLimit = 0;
  std::int64_t startedAt = 0;  // SteadyMilliseconds when the run began
};

}  // namespace corvanto
