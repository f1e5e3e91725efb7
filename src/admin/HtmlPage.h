#pragma once

#include <string>
#include <string_view>

#include "admin/CallerScreen.h"

namespace corvanto {

/// `screen` as one standalone HTML page: a monospace grid of 80 columns in
/// the 16 colours of the PC screen, bold shown bright, CP437 as Unicode.
std::string HtmlPage(const CallerScreen& screen, std::string_view title);

}  // namespace corvanto
