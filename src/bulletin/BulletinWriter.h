#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "bulletin/BulletinScan.h"
#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

/// The escape sequences that colour a bulletin, each put in unchanged
/// between the pieces of the box. Every one is empty for the ASCII bulletin,
/// which is the ANSI one without them.
struct BulletinColours {
  std::string title;    // before the title of the header line
  std::string box;      // opens every box line: bold, background, border colour
  std::string subject;  // before the subject and the poster text
  std::string body;     // before a body line's text
  std::string border;   // back to the border colour, before a right edge
  std::string lineEnd;  // after each box line but the bottom border
  std::string boxEnd;   // after the bottom border
  std::string prompt;   // before the closing prompt's words
  std::string wait;     // between those words and the wait code
};

/// The ANSI bulletin's colours from the four colour parameters (decimal
/// texts such as "44", put in unchanged, whatever they hold).
BulletinColours AnsiColours(const Text& background, const Text& border, const Text& subject,
                            const Text& foreground);

/// The host's control texts and the switches that shape a bulletin.
struct BulletinControls {
  Text noAbortCode;      // 02h with /NOABORT, else empty
  Text enterAllCode;     // 05h with /ENTERALL, else empty
  Text abortPrompt;      // the header's prompt
  Text entryPause;       // right after the new article's bottom border
  bool noPost = false;   // no poster lines
  bool noEnter = false;  // no closing prompt
};

/// The new article as the box shows it.
struct NewArticle {
  Text subject;                // shown in the tab, as given
  std::span<const Text> body;  // each line written unchanged
  Text posterName;
  Text postedDate;  // MM-DD-YYYY; empty: today's, from the clock
};

/// Writes the first lines of an article's box as WriteBulletin draws them:
/// its tab with `subject` and a row for each line of `body`, up to the
/// poster's rows and the bottom border, which follow.
void WriteBoxTop(TextFile& file, const BulletinColours& colours, const Text& subject,
                 std::span<const Text> body);

/// Writes a whole bulletin into `file`: the header, the new article in its
/// box, lines 3 to carryLimit - 1 of `previous` byte for byte (or, for a
/// previous bulletin that OpenPreviousBulletin opened, the lines its scan
/// carries, found as they are copied), and the closing prompt. A subject over 52 bytes or a body or
/// poster line over 66 pushes that line's right edge out: nothing is cut. The poster line's date is
/// read at each call.
void WriteBulletin(TextFile& file, const BulletinControls& controls, const BulletinColours& colours,
                   const NewArticle& article, const PreviousBulletin& previous,
                   std::size_t carryLimit);

}  // namespace corvanto
