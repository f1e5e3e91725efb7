#pragma once

#include <cstddef>

#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

/// Reads the previous bulletin `name` whole into `lines`, in place of what
/// they held (plus the dummy line "*" when `noEnter`), and fixes
/// `carryLimit`: the new bulletin carries lines 3 to carryLimit - 1, the
/// newest earlier articles that `retainCount` leaves room for beside the new
/// one. A file that starts with 1Ah stops the run with "Input past end of file".
void ScanPreviousBulletin(const Text& name, float retainCount, bool noEnter, TextLines& lines,
                          std::size_t& carryLimit);

}  // namespace corvanto
