#pragma once

#include <string>
#include <vector>

#include "admin/AdminBoard.h"

namespace corvanto {

/// The files that a killed run (of the door or of this tool) left beside the
/// bulletins of `place`: replacements and kept-aside bulletins.
std::vector<std::string> LeftoversOf(const BulletinNames& place);

/// Runs `command` (remove, restore or backups) with the words after it.
/// Every change goes through the door's lock and commit.
int RunChangeCommand(const BulletinNames& place, const std::string& command,
                     const std::vector<std::string>& words);

}  // namespace corvanto
