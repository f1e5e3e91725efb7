#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace corvanto {

/// What a run of the admin tool gave.
struct AdminResult {
  int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
  std::string standardOutput;
  std::string standardError;
};

/// Runs `program` (corvanto-admin unless told) with `arguments` in
/// `directory`, standard input on the null device, and keeps both of its
/// output streams.
AdminResult RunAdminIn(const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments,
                       const std::string& program = CORVANTO_ADMIN_BINARY);

/// `name` (written with "\\") as the tool's messages show a name: with this
/// system's separator.
std::string Native(std::string name);

/// Posts one article with the door in `node` (which holds a drop file):
/// `subject` and `body` as its answer file, `switches` on the command line.
/// Fails the test when the door does not end with status 0.
void PostArticle(const TempDir& node, const std::string& subject,
                 const std::vector<std::string>& body, const std::vector<std::string>& switches);

}  // namespace corvanto
