#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {

inline const std::filesystem::path kFixtures = CORVANTO_FIXTURES;

/// Today's local date as the door writes it, MM-DD-YYYY.
std::string TodayText();

/// `text` with every `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

/// Copies the files of a fixture folder into `dir`.
void CopyFixture(const TempDir& dir, const std::string& folder);

/// The golden file `folder`/`name` with @DATE@ made today's date.
std::string Golden(const std::string& folder, const std::string& name);

/// Runs the built door in `dir` with `arguments`.
ProgramResult RunDoorIn(const TempDir& dir, const std::vector<std::string>& arguments,
                        StandardInput input = StandardInput::NullDevice);

/// The opening text and banner that every run shows first.
std::string OpeningAndBanner();

/// A door drop file of `count` CR LF lines with `first` and `last` on lines 7 and 8.
std::string DropFile(const std::string& first, const std::string& last, int count = 12,
                     const std::string& lineEnd = "\r\n");

/// The lines of a file whose lines all end with CR LF, without their ends.
std::vector<std::string> SplitLines(const std::string& bytes);

}  // namespace corvanto
