#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/Text.h"
#include "textio/TextFile.h"

namespace corvanto {

// The pieces of the new article's box as both bulletins draw it, in CP437:
// a frame from column 6 to column 74, with the subject in a small tab that
// rises above the frame's top edge from column 16 to column 21 + S. Escape
// sequences take no column, so the ANSI bulletin puts its colours between
// these same pieces and keeps the geometry of the ASCII one.

inline constexpr std::string_view kClearScreen = "\x0C";
inline constexpr std::string_view kBulletinTitle = "Corvanto by Marbelthorn";
/// The blanks after the title: a fixed count, whatever the title's length.
inline constexpr int kTitleGap = 23;
/// The closing prompt's words; the host waits for Enter at the 01h after them.
inline constexpr std::string_view kContinueWords = "Press [Enter] to Continue: ";
inline constexpr std::string_view kWaitCode = "\x01";

inline constexpr std::string_view kBoxIndent = "     ";            // columns 1 to 5
inline constexpr std::string_view kTabIndent = "               ";  // columns 1 to 15
inline constexpr std::string_view kTabTopLeft = "\xDA\xC4\xC4";    // ┌──
inline constexpr std::string_view kTabTopRight = "\xC4\xC4\xBF";   // ──┐
/// ┌─────────┤ and the two blanks before the subject.
inline constexpr std::string_view kFrameTopLeft = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4  ";
/// The two blanks after the subject and ├.
inline constexpr std::string_view kTabRight = "  \xC3";
inline constexpr std::string_view kFrameTopRight = "\xBF";           // ┐
inline constexpr std::string_view kTabGap = "         ";             // from the left edge to └
inline constexpr std::string_view kTabBottomLeft = "\xC0\xC4\xC4";   // └──
inline constexpr std::string_view kTabBottomRight = "\xC4\xC4\xD9";  // ──┘
inline constexpr std::string_view kEdge = "\xB3";                    // │
inline constexpr std::string_view kEdgeAndBlank = "\xB3 ";           // │ before a row's text
inline constexpr int kInnerWidth = 67;               // the columns between the frame's edges
inline constexpr unsigned char kLine = 0xC4;         // ─
inline constexpr unsigned char kBottomLeft = 0xC0;   // └ of the frame
inline constexpr unsigned char kBottomRight = 0xD9;  // ┘ of the frame

/// The longest subject that keeps the tab's right edge in its column: the
/// frame's top holds ┤, two blanks, the subject, "  ├" and at least no ─.
inline constexpr std::size_t kSubjectLimit =
    kInnerWidth - (kFrameTopLeft.size() - 1) - kTabRight.size();
/// The longest body or poster row text that keeps the right edge in its
/// column: a row is │, a blank, the text and blanks to column 73, then │.
inline constexpr std::size_t kRowTextLimit = kInnerWidth - 1;

/// The posted-by row: kPostedBy, the poster's name, kPostedOn, the date.
inline constexpr std::string_view kPostedBy = "Posted by ";
inline constexpr std::string_view kPostedOn = " on ";
inline constexpr std::size_t kDateLength = 10;  // MM-DD-YYYY
/// The longest poster's name that keeps the posted-by row within
/// kRowTextLimit beside its words and the date.
inline constexpr std::size_t kPosterNameLimit =
    kRowTextLimit - kPostedBy.size() - kPostedOn.size() - kDateLength;
/// └, 67 × ─, ┘.
inline constexpr std::string_view kBottomBorder =
    "\xC0"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xD9";

static_assert(kFrameTopLeft.size() == 13 && kBottomBorder.size() == 2 + kInnerWidth);
static_assert(kSubjectLimit == 52 && kRowTextLimit == 66 && kPosterNameLimit == 42);

/// How many bytes close the tab's lines to column 74 after a subject of
/// `subjectLength` bytes: kSubjectLimit - S, below 1 past the limit (then
/// none are written).
int SubjectFill(std::size_t subjectLength);
/// How many blanks fill a body or poster row to column 73 after a text of
/// `textLength` bytes: kRowTextLimit - L, below 1 past the limit (then none
/// are written).
int RowFill(std::size_t textLength);

/// kPostedBy, `posterName`, kPostedOn and `postedDate`, or, when that is
/// empty, today's date text, read anew at each call.
Text PosterText(const Text& posterName, const Text& postedDate = Text());

/// The pieces joined into the bytes of one line; no length limit, so a
/// long subject, body line or name pushes the right edge out uncut.
std::string Joined(std::initializer_list<std::string_view> pieces);

}  // namespace corvanto
