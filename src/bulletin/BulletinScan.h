#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Files.h"
#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

/// Where the lines that a new bulletin carries over stand in its previous
/// bulletin: lines 3 to the carry-over limit - 1, which the writer copies
/// from that file.
struct PreviousBulletin {
  Text name;                      // the previous bulletin
  FileStatus scanned;             // its length and time of change when it was scanned
  std::int64_t carryStart = 0;    // where line 3 begins
  std::int64_t carryEnd = 0;      // just after the line end of the last line carried
  bool carriedAsWritten = false;  // those bytes are the lines with CR LF each, exactly
};

/// Reads the previous bulletin `name` and fixes `carryLimit`: the new
/// bulletin carries lines 3 to carryLimit - 1, the newest earlier articles
/// that `retainCount` leaves room for beside the new one. With `noEnter` a
/// dummy line "*" follows the last line (it is never carried). Reading ends
/// once the limit is fixed. A file that starts with 1Ah stops the run with
/// "Input past end of file". `width` is the scan's step (PassToBlankLine).
void ScanPreviousBulletin(const Text& name, float retainCount, bool noEnter,
                          PreviousBulletin& previous, std::size_t& carryLimit,
                          ScanWidth width = ScanWidth::Widest);

/// Writes lines 3 to carryLimit - 1 of the previous bulletin into `file`,
/// byte for byte as the scan read them, each with CR LF. A previous bulletin
/// whose length or time of change differs from those the scan saw stops the
/// run with "Permission denied".
void WriteCarriedLines(TextFile& file, const PreviousBulletin& previous, std::size_t carryLimit);

}  // namespace corvanto
