#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// The drop-file formats that hosts write, told apart by the file's name.
enum class DropFileKind {
  Door32Sys,  // DOOR32.SYS: line 6 the real name, line 7 the handle
  DorInfo,    // DORINFO1.DEF, DORINFOn.DEF: lines 7 and 8 the first and last name
  DoorSys,    // DOOR.SYS: line 10 the full name, line 36 the handle
  ChainTxt,   // CHAIN.TXT: line 2 the handle, line 3 the real name
};

/// Which of the caller's names the article is posted under.
enum class PosterChoice { RealName, Handle };

struct DropFile {
  DropFileKind kind = DropFileKind::DorInfo;
  std::filesystem::path path;
  std::vector<std::string> lines;  // without their line ends
};

/// The kind a file of this name holds, matched without regard to case;
/// nothing for a name that no host writes.
std::optional<DropFileKind> DropFileKindOfName(std::string_view fileName);

/// Looks in `directory` for the host's drop file, matching names without
/// regard to case, in this order: DOOR32.SYS, DORINFO1.DEF, the node-numbered
/// DORINFOn.DEF (one or two letters or digits: DORINFO2.DEF, DORINFO0.DEF,
/// DORINFOA.DEF, DORINFOa.DEF, DORINFO10.DEF), DOOR.SYS, CHAIN.TXT. Among
/// several matches of one step the file written last counts.
std::optional<std::filesystem::path> FindDropFile(const std::filesystem::path& directory);

/// Reads a drop file whole; nothing when it cannot be read or its name is
/// none of the kinds.
std::optional<DropFile> ReadDropFile(const std::filesystem::path& path);

/// The lines of a file written by another program: a line ends at CR (an
/// LF right after it belongs to the end), or at an LF alone; 00h bytes are
/// dropped and 1Ah ends the file.
std::vector<std::string> SplitDropFileLines(std::string_view bytes);

/// The caller's name in the drop file, blanks at both ends removed and
/// bytes below 20h made blanks; empty when the file names nobody. The
/// other name stands in when the chosen one is empty. A DORINFO file whose
/// two name lines are equal (a host that writes the first word of the name
/// on both) names the caller by that word once.
std::string CallerNameOf(const DropFile& dropFile, PosterChoice choice);

}  // namespace corvanto
