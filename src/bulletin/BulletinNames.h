#pragma once

#include <string>
#include <string_view>

#include "textio/Text.h"

namespace corvanto {

/// The file prefix of a board's bulletins when none is given.
inline constexpr char kDefaultFilePrefix[] = "NEWS";

/// Which of the two bulletins.
enum class Bulletin { Ansi, Ascii };

/// The extensions of the two bulletins and of their lock.
inline constexpr std::string_view kAnsiExtension = ".ANS";
inline constexpr std::string_view kAsciiExtension = ".ASC";
inline constexpr std::string_view kLockExtension = ".LCK";
inline constexpr std::string_view kWaitingExtension = ".WAIT";
/// The extension of `bulletin`'s file.
constexpr std::string_view ExtensionOf(Bulletin bulletin) {
  return bulletin == Bulletin::Ansi ? kAnsiExtension : kAsciiExtension;
}

/// Every name of one board's bulletins, put together from the textfiles
/// directory and the file prefix in this one place.
struct BulletinNames {
  Text stem;     // textfilesDir + filePrefix
  Text ansi;     // stem + ".ANS"
  Text ascii;    // stem + ".ASC"
  Text lock;     // stem + ".LCK": the lock that one run at a time holds
  Text waiting;  // stem + ".WAIT": the directory of articles saved and not yet posted

  const Text& Of(Bulletin bulletin) const { return bulletin == Bulletin::Ansi ? ansi : ascii; }
};

/// The names of the bulletins `textfilesDir` + `filePrefix` + ".ANS" and ".ASC".
BulletinNames NamesOf(const Text& textfilesDir, const Text& filePrefix);

/// The textfiles directory that the value of /TXTFILES( names: the value
/// ending with "\", which is added where it does not (a "/" at its end is
/// not taken for one), so an empty value is the root.
Text TextfilesDirectory(const Text& value);
/// The file prefix that the value of /ALTERNATE( names: the value without
/// blanks at its ends.
Text FilePrefix(const Text& value);
/// The names of the board that a textfiles directory and a file prefix
/// given as on a command line name: a to z upper-cased, as the door's tail
/// is, then taken as the door takes its values of /TXTFILES( and /ALTERNATE(.
BulletinNames BoardNames(const Text& textfilesValue, const Text& prefixValue);

/// The directory part of a DOS name, with its final separator: "" for a
/// plain name.
std::string DirectoryPart(std::string_view name);
/// The directory that a directory part (as DirectoryPart gives it) stands
/// for where a file service takes a directory: ".\" for the empty part.
std::string WhereOf(std::string_view directory);

/// The suffixes of the temporary files that a commit makes beside a bulletin
/// named F: F + "." + sixteen hex digits + one of these.
inline constexpr std::string_view kReplacementSuffix = ".TMP";  // the new bulletin being written
inline constexpr std::string_view kAsideSuffix = ".OLD";        // the old one kept aside

/// True for `entry`, a name in a directory, that a commit of the bulletin
/// file `fileName` (a name without directory) left behind: `fileName`, ".",
/// sixteen hex digits, then ".TMP" or ".OLD", letters without regard to case.
bool IsLeftoverOf(std::string_view entry, std::string_view fileName);

/// The suffixes of the files that corvanto-post's check before the caller
/// types makes beside a bulletin named F, as F + "." + sixteen hex digits +
/// one of these: no commit's clean-up takes them for its own leftovers.
inline constexpr std::string_view kProbeSuffix = ".PRB";       // a new file made there
inline constexpr std::string_view kProbeAsideSuffix = ".PRA";  // the bulletin kept aside
/// True for `entry` that is such a probe file of `fileName` (either suffix).
bool IsProbeOf(std::string_view entry, std::string_view fileName);

}  // namespace corvanto
