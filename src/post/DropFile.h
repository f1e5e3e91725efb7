#pragma once

#include <cstdint>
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
  std::string path;                // the name it was read by
  std::vector<std::string> lines;  // without their line ends
};

/// The kind a file of this name holds, matched without regard to case;
/// nothing for a name that no host writes.
std::optional<DropFileKind> DropFileKindOfName(std::string_view fileName);

/// Looks in `directory` for the host's drop file, matching names without
/// regard to case, in this order: DOOR32.SYS, DORINFO1.DEF, the node-numbered
/// DORINFOn.DEF (one or two letters or digits: DORINFO2.DEF, DORINFO0.DEF,
/// DORINFOA.DEF, DORINFOa.DEF, DORINFO10.DEF), DOOR.SYS, CHAIN.TXT. Among
/// several matches of one step the file written last counts. With the
/// caller's `node` (a host that numbers its drop files by node and leaves
/// them behind, as DayDream does) the two DORINFO steps take that node's
/// DORINFO<node>.DEF alone, so no other node's caller is read. Looks through
/// the file services.
std::optional<std::string> FindDropFile(const std::string& directory,
                                        std::optional<unsigned> node = std::nullopt);

/// The longest drop-file line that is read; hosts write a few dozen bytes.
inline constexpr std::size_t kDropFileLineLimit = 1024;

/// The first line of every DORINFO1.DEF this program writes for the door:
/// in a waiting entry now, in the node directory in older versions, which
/// left it there when stopped.
inline constexpr std::string_view kOwnDorInfoMark = "CORVANTO-POST";

/// Removes what an older version of this program left in `directory`: a
/// DORINFO1.DEF whose first line is kOwnDorInfoMark, and the CORVANTO.ASW
/// beside it, so that the host's fresh drop file is the one found. Each
/// removal is logged; a host's own files are never touched.
void RemoveOwnStaleFiles(const std::string& directory);

/// Reads the lines of the drop file `path` that its kind needs, no more,
/// through the file services and the line reader of files that other
/// programs write (CR, LF alone or CR LF ends a line; 00h dropped; 1Ah ends
/// the file): DOOR32.SYS lines 1 to 7, a DORINFO file 1 to 12, DOOR.SYS 1 to
/// 36, CHAIN.TXT 1 to 3, or fewer where the file ends. A file of any size is
/// read in a few blocks. Refuses the post (RefusePost) when the file is
/// missing or not a file, its name is none of the kinds, it ends before its
/// caller's name (DOOR32.SYS line 7, DORINFO 8, DOOR.SYS 10, CHAIN.TXT 3),
/// or one of those lines is longer than kDropFileLineLimit bytes.
DropFile ReadDropFile(const std::string& path);

/// The caller's name in the drop file, blanks at both ends removed and
/// bytes below 20h made blanks; empty when the file names nobody. The
/// other name stands in when the chosen one is empty. A DORINFO file whose
/// two name lines are equal (a host that writes the first word of the name
/// on both) names the caller by that word once.
std::string CallerNameOf(const DropFile& dropFile, PosterChoice choice);

/// The socket handle that a DOOR32.SYS names for a caller on telnet: line 1
/// the comm type 2, line 2 the handle, a decimal number (blanks around it
/// allowed). Nothing for comm type 0 (local) or 1 (serial), for another kind
/// of drop file, or for a line 2 that is no number.
std::optional<std::uint64_t> TelnetHandleOf(const DropFile& dropFile);

/// The caller's screen rows that a DOOR.SYS gives on line 21 (the page
/// length), 5 to 250; nothing for another kind of drop file or another line.
std::optional<int> ScreenRowsOf(const DropFile& dropFile);

/// The caller's security level that the drop file gives: DOOR32.SYS line
/// 8, a DORINFO file line 11, DOOR.SYS line 15, CHAIN.TXT line 11 (decimal,
/// blanks around it allowed); nothing where that line is missing or no
/// number.
std::optional<std::uint64_t> SecurityLevelOf(const DropFile& dropFile);

/// The sysop's name that the drop file gives, as CallerNameOf gives a name:
/// a DORINFO file's lines 2 and 3 (once where the two are equal), DOOR.SYS
/// line 35; empty for DOOR32.SYS and CHAIN.TXT, which name no sysop.
std::string SysopNameOf(const DropFile& dropFile);

/// `text` as a handle number: decimal digits alone, at most 2^63 - 1.
std::optional<std::uint64_t> HandleNumber(std::string_view text);

}  // namespace corvanto
