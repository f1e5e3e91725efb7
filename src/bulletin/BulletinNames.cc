/*
 * Builds the file names of one board from a directory and a prefix, and recognises by name the
 * temporary files made beside a bulletin. BoardNames normalises the values it is given and hands
 * them to NamesOf, which derives each path from one stem. IsLeftoverOf and IsProbeOf share one
 * matcher and differ only in the suffixes they accept.
 */
#include "bulletin/BulletinNames.h"

#include "platform/Files.h"

namespace corvanto {
namespace {

constexpr std::size_t kTailLength = 16;

bool IsUpperHexDigit(char digit) {
  return (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F');
}

}  // namespace

BulletinNames NamesOf(const Text& textfilesDir, const Text& filePrefix) {
  const Text stem = textfilesDir + filePrefix;
  // The fields are filled by position and all are Text, so reordering them in BulletinNames would
  // still compile and mix up the files.
  return BulletinNames{stem, stem + Text(kAnsiExtension), stem + Text(kAsciiExtension),
                       stem + Text(kLockExtension), stem + Text(kWaitingExtension)};
}

Text TextfilesDirectory(const Text& value) {
  return !value.empty() && value[value.size() - 1] == '\\' ? value : value + "\\";
}

Text FilePrefix(const Text& value) { return TrimLeft(TrimRight(value)); }

BulletinNames BoardNames(const Text& textfilesValue, const Text& prefixValue) {
  return NamesOf(TextfilesDirectory(UpperCase(textfilesValue)), FilePrefix(UpperCase(prefixValue)));
}

std::string DirectoryPart(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  return std::string(separator == std::string_view::npos ? "" : name.substr(0, separator + 1));
}

std::string WhereOf(std::string_view directory) {
  return directory.empty() ? ".\\" : std::string(directory);
}

namespace {

// The suffix of `entry` when it is `fileName`, ".", sixteen hex digits and
// a four-byte suffix; empty otherwise.
std::string_view UniqueSuffixOf(std::string_view entry, std::string_view fileName) {
  // For NEWS.ANS this is 8 + 1 + 16 + 4 = 29. The exact length keeps the indexing below in range;
  // a suffix that is not four bytes long would never match.
  const std::size_t length = fileName.size() + 1 + kTailLength + kReplacementSuffix.size();
  if (entry.size() != length || entry[fileName.size()] != '.') return {};
  if (!SameDosName(entry.substr(0, fileName.size()), fileName)) return {};
  for (char digit : entry.substr(fileName.size() + 1, kTailLength)) {
    if (!IsUpperHexDigit(digit)) return {};
  }
  return entry.substr(length - kReplacementSuffix.size());
}

}  // namespace

// NEWS.ANS.0123456789ABCDEF.PRB passes the matcher but is refused here, as its suffix belongs to a
// probe.
bool IsLeftoverOf(std::string_view entry, std::string_view fileName) {
  const std::string_view suffix = UniqueSuffixOf(entry, fileName);
  return !suffix.empty() &&
         (SameDosName(suffix, kReplacementSuffix) || SameDosName(suffix, kAsideSuffix));
}

bool IsProbeOf(std::string_view entry, std::string_view fileName) {
  const std::string_view suffix = UniqueSuffixOf(entry, fileName);
  return !suffix.empty() &&
         (SameDosName(suffix, kProbeSuffix) || SameDosName(suffix, kProbeAsideSuffix));
}

}  // namespace corvanto
