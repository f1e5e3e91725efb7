#pragma once

#include <string>

#include "textio/StopRun.h"
#include "textio/Text.h"

namespace corvanto {

/// What the caller is told when corvanto-post cannot take an article.
inline constexpr char kNotAvailableLine[] = "News posting is not available right now.";

/// corvanto-post's failure stop, which its main sets with SetStopReport:
/// after the stop's log line, kNotAvailableLine to the caller (waiting at
/// most 30 seconds for a caller who does not read). The process then ends
/// with status 1.
void ReportPostStop(const Text& message, StopPlace place, const std::string& account);

/// Makes ReportPostStop wait, after its line, for a key or a few seconds,
/// so that a caller of the board's menu (--menu) reads it before the line
/// ends.
void WaitForReaderAfterStop();

/// Names what corvanto-post is checking before the first prompt ("the
/// door's arguments ..."), for the log line of a stop that comes meanwhile
/// (SetStopOutcome). Empty: nothing in particular.
void SetPostStep(const std::string& step);

/// Stops the run before the caller is asked anything: the log line is
/// "refused: " and `reason` (which file, which check, the system's error).
[[noreturn]] void RefusePost(const std::string& reason);

}  // namespace corvanto
