/*
 * Turns the board's posting trail into text for the sysop and reports trouble with the posting
 * rules to the tool's check. The listing command reads its options first, loads the trail into
 * memory, narrows it by kind and then by count, and prints what is left in one call. RulesFindings
 * works apart from it: it hands sentences back to its caller and prints nothing itself.
 */
#include "admin/TrailCommand.h"

#include <algorithm>

#include "admin/AdminBoard.h"
#include "input/PostingRules.h"
#include "input/PostingTrail.h"

namespace corvanto {
namespace {

// `text` padded with blanks to `width` columns of UTF-8 characters.
std::string Padded(const std::string& text, std::size_t width) {
  // Continuation bytes (10xxxxxx) are not counted, so an "é" of two bytes takes one column. Text
  // that fills the width still gets one blank, which keeps the fields apart.
  std::size_t columns = 0;
  for (const char byte : text) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns >= width ? text + " " : text + std::string(width - columns, ' ');
}

std::string Quoted(const std::string& cp437) { return "\"" + ShownText(cp437) + "\""; }

}  // namespace

int RunTrailCommand(const BoardPlace& place, const std::vector<std::string>& words) {
  bool refusedOnly = false;
  std::size_t last = 0;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (words[at] == "--refused") {
      refusedOnly = true;
    } else if (words[at] == "--last" && at + 1 < words.size() && words[at + 1].size() < 7 &&
               !words[at + 1].empty() &&
               words[at + 1].find_first_not_of("0123456789") == std::string::npos &&
               std::stoul(words[at + 1]) > 0) {
      // The tests above let through one to six digits, so std::stoul neither throws nor overflows;
      // "--last 0" falls to the usage stop. The increment skips the number just used.
      last = std::stoul(words[++at]);
    } else {
      StopAdminUsage("trail: unexpected " + words[at] +
                     (words[at] == "--last" ? " (it takes a number of entries from 1)" : ""));
    }
  }
  std::vector<TrailEntry> entries;
  if (const FileFault fault = ReadTrail(place, entries); fault != FileFault::None) {
    StopAdmin(place.Shown(TrailNameOf(place)) + ": " + FaultReason(fault));
  }
  // Refusals are picked out before the count is applied, so "--refused --last 5" gives the newest
  // five refusals, not the refusals among the newest five entries.
  if (refusedOnly) {
    std::erase_if(entries, [](const TrailEntry& entry) { return entry.kind != kTrailRefused; });
  }
  // Entries come oldest first, so the surplus goes from the front: of 10 with --last 3, the first
  // 7 are erased.
  if (last > 0 && entries.size() > last) {
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(last));
  }
  if (entries.empty()) {
    Print(std::string(refusedOnly ? "no caller was refused" : "no post or refusal") + " in " +
          place.Shown(TrailNameOf(place)) + "\n");
    return 0;
  }
  std::string out;
  for (const TrailEntry& entry : entries) {
    const std::string from = entry.address.empty() ? entry.node : entry.address;
    const std::string detail =
        entry.kind == kTrailPosted ? Quoted(entry.detail) : Printable(entry.detail);
    out += entry.time + "  " + Padded(entry.kind, 8) +
           Padded(entry.name.empty() ? "-" : Quoted(entry.name), 26) + Padded(Printable(from), 24) +
           detail + "\n";
  }
  Print(out);
  return 0;
}

std::vector<std::string> RulesFindings(const BoardPlace& place) {
  std::vector<std::string> findings;
  PostingRules rules;
  const std::optional<std::string> problem =
      ReadPostingRules(place.stem.bytes() + std::string(kRulesExtension), rules);
  if (problem) findings.push_back(*problem + ": no caller can post until it is mended");
  // A trail in a link's or a FIFO's place is neither read nor written.
  FileStatus trail;
  if (CurrentFileServices().LinkStatus(TrailNameOf(place), trail) == FileFault::None &&
      trail.kind != EntryKind::File && trail.kind != EntryKind::Missing) {
    const char* what = trail.kind == EntryKind::Link        ? "a symbolic link"
                       : trail.kind == EntryKind::Directory ? "a directory"
                                                            : "a FIFO, device or socket";
    findings.push_back(place.Shown(TrailNameOf(place)) + " is " + what +
                       ", not the trail's file: no post is kept in it, and with posts-per-day "
                       "no caller can post until it is mended");
  }
  return findings;
}

}  // namespace corvanto
