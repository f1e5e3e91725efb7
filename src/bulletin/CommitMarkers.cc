/*
 * Turns the facts of a commit into the name of a marker file and back. The name builders write the
 * key and the identities as hex between dots, and ReadCommitMarker takes such a name apart,
 * ReadHex and ReadIdentity undoing what Hex and IdentityText wrote. StandsAs then compares a
 * bulletin's present status with an identity. Writer and reader must change together, since a
 * marker that is misread tells of another commit or of none.
 */
#include "bulletin/CommitMarkers.h"

#include <cstdio>

#include "platform/DosNames.h"

namespace corvanto {
namespace {

constexpr std::size_t kKeyDigits = 16;
constexpr std::string_view kUnchanged = "N";

std::string Hex(std::uint64_t value, bool padded) {
  char text[20];
  std::snprintf(text, sizeof text, padded ? "%016llX" : "%llX",
                static_cast<unsigned long long>(value));
  return text;
}

// Reads 1 to 16 hex digits of either case, the whole of `digits`.
bool ReadHex(std::string_view digits, std::uint64_t& value) {
  // The limit of 16 digits keeps the shifts below within 64 bits: "1A" gives 1, then 1 * 16 + 10 =
  // 26. On false, `value` may hold part of a number.
  if (digits.empty() || digits.size() > kKeyDigits) return false;
  value = 0;
  for (const char digit : digits) {
    int nibble = -1;
    if (digit >= '0' && digit <= '9') nibble = digit - '0';
    if (digit >= 'A' && digit <= 'F') nibble = digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') nibble = digit - 'a' + 10;
    if (nibble < 0) return false;
    value = value << 4 | static_cast<std::uint64_t>(nibble);
  }
  return true;
}

std::string IdentityText(const BulletinIdentity& identity) {
  if (!identity.replaced) return std::string(kUnchanged);
  // A negative time goes out as its two's complement, -1 as FFFFFFFFFFFFFFFF, which the cast in
  // ReadIdentity turns back. No minus sign is written, so the first dash is the separator.
  return Hex(static_cast<std::uint64_t>(identity.length), false) + "-" +
         Hex(static_cast<std::uint64_t>(identity.modified), false);
}

bool ReadIdentity(std::string_view text, BulletinIdentity& identity) {
  identity = BulletinIdentity{};
  if (SameDosName(text, kUnchanged)) return true;
  const std::size_t dash = text.find('-');
  std::uint64_t length = 0, modified = 0;
  if (dash == std::string_view::npos || !ReadHex(text.substr(0, dash), length) ||
      !ReadHex(text.substr(dash + 1), modified)) {
    return false;
  }
  identity = BulletinIdentity{true, static_cast<std::int64_t>(length),
                              static_cast<std::int64_t>(modified)};
  return true;
}

}  // namespace

BulletinIdentity IdentityOf(const FileStatus& status) {
  return BulletinIdentity{true, status.length, status.modified};
}

bool StandsAs(const FileStatus& now, const BulletinIdentity& identity) {
  if (!identity.replaced) return true;
  return now.kind == EntryKind::File && now.length == identity.length &&
         now.modified == identity.modified;
}

std::string PendingMarkerName(std::string_view stemName, std::uint64_t key,
                              const std::array<BulletinIdentity, 2>& identities) {
  return std::string(stemName) + "." + Hex(key, true) + "." + IdentityText(identities[0]) + "." +
         IdentityText(identities[1]) + std::string(kPendingMarkerSuffix);
}

std::string PostedMarkerName(std::string_view stemName, std::uint64_t key) {
  return std::string(stemName) + "." + Hex(key, true) + std::string(kPostedMarkerSuffix);
}

bool ReadCommitMarker(std::string_view entry, std::string_view stemFileName, CommitMarker& marker) {
  const std::size_t keyAt = stemFileName.size() + 1;
  // The length test must come first, as it keeps the cuts after it in range: a stem of 4
  // characters needs at least 4 + 1 + 16 + 4 = 25. A false result may leave `marker` partly
  // filled.
  if (entry.size() < keyAt + kKeyDigits + kPostedMarkerSuffix.size() ||
      !SameDosName(entry.substr(0, stemFileName.size()), stemFileName) ||
      entry[stemFileName.size()] != '.' || !ReadHex(entry.substr(keyAt, kKeyDigits), marker.key)) {
    return false;
  }
  std::string_view rest = entry.substr(keyAt + kKeyDigits);
  marker.identities = {};
  if (SameDosName(rest, kPostedMarkerSuffix)) {
    marker.posted = true;
    return true;
  }
  marker.posted = false;
  // The shortest rest is ".N.N.CMT", 8 characters.
  if (rest.size() < kPendingMarkerSuffix.size() + 4 || rest[0] != '.' ||
      !SameDosName(rest.substr(rest.size() - kPendingMarkerSuffix.size()), kPendingMarkerSuffix)) {
    return false;
  }
  rest = rest.substr(1, rest.size() - 1 - kPendingMarkerSuffix.size());
  const std::size_t dot = rest.find('.');
  return dot != std::string_view::npos && ReadIdentity(rest.substr(0, dot), marker.identities[0]) &&
         ReadIdentity(rest.substr(dot + 1), marker.identities[1]);
}

}  // namespace corvanto
