#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {

inline const std::filesystem::path kFixtures = CORVANTO_FIXTURES;

/// Today's local date as the door writes it, MM-DD-YYYY.
std::string TodayText();

/// Copies the files of a fixture folder into `dir`.
void CopyFixture(const TempDir& dir, const std::string& folder);

/// The golden file `folder`/`name` with @DATE@ made today's date.
std::string Golden(const std::string& folder, const std::string& name);

/// Runs the built door in `dir` with `arguments`.
ProgramResult RunDoorIn(const TempDir& dir, const std::vector<std::string>& arguments,
                        StandardInput input = StandardInput::NullDevice);

/// The opening text and banner that every run shows first.
std::string OpeningAndBanner();

}  // namespace corvanto
