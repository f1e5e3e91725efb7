#pragma once

#include <string>
#include <string_view>

#include "bulletin/CallerScreen.h"

namespace corvanto {

/// `screen` as one standalone HTML page: a monospace grid of 80 columns in
/// the 16 colours of the PC screen, bold shown bright, CP437 as Unicode.
std::string HtmlPage(const CallerScreen& screen, std::string_view title);

/// Writes `page` to the file `name`, a DOS name as the door takes names; a
/// web server that reads it meanwhile finds the old page or the new one
/// whole (bulletin/FileReplacement.h). A missing directory, or a directory
/// or device in the page's place, stops the tool naming `name`.
void WriteHtmlPage(const std::string& name, std::string_view page);

}  // namespace corvanto
