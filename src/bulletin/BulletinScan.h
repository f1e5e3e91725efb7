#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Files.h"
#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

struct CarryScan;  // a scan in hand

/// Where the lines that a new bulletin carries over stand in its previous
/// bulletin: lines 3 to the carry-over limit - 1, which the writer copies
/// from that file.
struct PreviousBulletin {
  Text name;                      // the previous bulletin
  FileStatus scanned;             // its length and time of change when it was scanned
  std::int64_t carryStart = 0;    // where line 3 begins
  std::int64_t carryEnd = 0;      // just after the line end of the last line carried
  bool carriedAsWritten = false;  // those bytes are the lines with CR LF each, exactly
  /// OpenPreviousBulletin: the file, open past its header, whose scan goes
  /// on as its carried lines are copied.
  std::shared_ptr<CarryScan> scanInHand = nullptr;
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

/// Opens the previous bulletin `name` for ScanAndCopyCarriedLines and reads
/// its header, as ScanPreviousBulletin does (with its stop for a file that
/// starts with 1Ah); the file stays open in `previous`.
void OpenPreviousBulletin(const Text& name, float retainCount, bool noEnter,
                          PreviousBulletin& previous, ScanWidth width = ScanWidth::Widest);

/// Reads the rest of the bulletin that OpenPreviousBulletin opened as
/// ScanPreviousBulletin does, and writes the lines that it carries into
/// `file` as WriteCarriedLines does, in one read: each article is copied
/// from the bytes the scan read, once the scan knows it is carried. Only
/// lines to be written anew with CR LF, or an article of more than 1 MiB,
/// are read a second time. Closes the previous bulletin, stops the run as
/// WriteCarriedLines does when it changed meanwhile, and gives the carry
/// limit; once only.
std::size_t ScanAndCopyCarriedLines(TextFile& file, const PreviousBulletin& previous);

/// Writes lines 3 to carryLimit - 1 of the previous bulletin into `file`,
/// byte for byte as the scan read them, each with CR LF. A previous bulletin
/// whose length or time of change differs from those the scan saw stops the
/// run with "Permission denied".
void WriteCarriedLines(TextFile& file, const PreviousBulletin& previous, std::size_t carryLimit);

}  // namespace corvanto
