#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// Runs corvanto-admin over its arguments (the program's name left out):
/// [--textfiles DIR] [--prefix NAME] COMMAND .... Returns the exit status;
/// a failure stops the tool with its message on standard error and status 1.
int RunAdmin(const std::vector<std::string>& arguments);

}  // namespace corvanto
