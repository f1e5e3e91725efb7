/*
 * Decides whether the lines of one block form a single article box and takes the subject, poster,
 * date and body out of it. Add sends each line by its position to a check of the top's three lines
 * or to ReadRow, and findings are only noted there, because which line is the bottom edge is not
 * known until no more come. Finish then weighs the notes and moves the collected text out, so it
 * is called once, after the last Add.
 */
#include "bulletin/ArticleBox.h"

#include <algorithm>

#include "bulletin/BulletinBox.h"

namespace corvanto {
namespace {

constexpr char kEdgeByte = kEdge[0];
constexpr char kLineByte = static_cast<char>(kLine);

// True for an empty text too, so callers that need a minimum run of lines check the length
// themselves.
bool AllOf(std::string_view text, char byte) {
  return std::all_of(text.begin(), text.end(), [byte](char other) { return other == byte; });
}

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsDate(std::string_view text) {
  if (text.size() != kDateLength || text[2] != '-' || text[5] != '-') return false;
  // Only the shape is checked: 99-99-9999 passes.
  for (std::size_t at : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

// `line` is a view by value, so cutting the matched pieces off leaves the caller's line whole.
bool StartsWith(std::string_view line, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    if (!line.starts_with(piece)) return false;
    line.remove_prefix(piece.size());
  }
  return true;
}

// "│ ", the text, blanks, "│". A text longer than the box pushes the right
// edge out, so the edge is the last byte whatever the length.
bool IsRow(std::string_view row) {
  // The 3 are the left edge, its blank and the right edge. It keeps one edge from counting as
  // both, and the length ReadRow takes from such a row from going below zero.
  return row.starts_with(kBoxIndent) && row.size() >= kBoxIndent.size() + 3 &&
         row[kBoxIndent.size()] == kEdgeByte && row[kBoxIndent.size() + 1] == ' ' &&
         row.back() == kEdgeByte;
}

}  // namespace

bool IsBottomBorder(std::string_view line) {
  // Indent, corner, line and corner; the size is compared first so that the indexes below stay
  // inside the line.
  const std::size_t border = kBoxIndent.size() + 2 + kInnerWidth;
  return line.size() >= border && line.starts_with(kBoxIndent) &&
         line[kBoxIndent.size()] == static_cast<char>(kBottomLeft) &&
         AllOf(line.substr(kBoxIndent.size() + 1, kInnerWidth), kLineByte) &&
         line[border - 1] == static_cast<char>(kBottomRight);
}

void BoxReader::Add(std::string_view line) {
  const std::size_t index = lines_++;
  lastIsBorder_ = IsBottomBorder(line);
  borders_ += lastIsBorder_;
  if (index == 0) return CheckTabTop(line);
  if (index == 1) return ReadFrameTop(line);
  if (index == 2) return CheckTabBottom(line);
  ReadRow(line);
}

// Lines come in order, so the first failure kept is the topmost one. Only the pointer is stored:
// `what` must outlive the reader, as a literal does.
void BoxReader::NoteFailure(std::size_t index, const char* what) {
  if (failure_ != nullptr) return;
  failedAt_ = index;
  failure_ = what;
}

// The tab's edges are not measured against the subject: an older version
// kept a caller's escape sequences in it, which take bytes but no column.
void BoxReader::CheckTabTop(std::string_view line) {
  const std::size_t inner = kTabIndent.size() + kTabTopLeft.size();
  if (!StartsWith(line, {kTabIndent, kTabTopLeft}) || !line.ends_with(kTabTopRight) ||
      line.size() < inner + kTabTopRight.size() ||
      !AllOf(line.substr(inner, line.size() - inner - kTabTopRight.size()), kLineByte)) {
    NoteFailure(0, "is not the top of a subject tab");
  }
}

// The subject ends at the last "  ├": only ─ and ┐ follow that one.
void BoxReader::ReadFrameTop(std::string_view line) {
  const std::size_t subjectAt = kBoxIndent.size() + kFrameTopLeft.size();
  const std::size_t tabRightAt = line.rfind(kTabRight);
  if (!StartsWith(line, {kBoxIndent, kFrameTopLeft}) || tabRightAt == std::string_view::npos ||
      tabRightAt < subjectAt || !line.ends_with(kFrameTopRight) ||
      !AllOf(line.substr(tabRightAt + kTabRight.size(),
                         line.size() - tabRightAt - kTabRight.size() - kFrameTopRight.size()),
             kLineByte)) {
    return NoteFailure(1, "is not the top of a box with its subject");
  }
  // Needs a good first line as well; a bad third line does not take the subject back.
  subjectRead_ = failure_ == nullptr;
  subject_ = std::string(line.substr(subjectAt, tabRightAt - subjectAt));
}

void BoxReader::CheckTabBottom(std::string_view line) {
  const std::size_t lineAt =
      kBoxIndent.size() + kEdge.size() + kTabGap.size() + kTabBottomLeft.size();
  // A line that ends before `lineAt`, or is all line bytes from there on, gives npos and fails
  // below.
  const std::size_t cornerAt = line.find_first_not_of(kLineByte, lineAt);
  if (!StartsWith(line, {kBoxIndent, kEdge, kTabGap, kTabBottomLeft}) ||
      cornerAt == std::string_view::npos || cornerAt < lineAt + 2 ||
      line[cornerAt] != kTabBottomRight.back() || line.size() < cornerAt + 2 ||
      !AllOf(line.substr(cornerAt + 1, line.size() - cornerAt - 2), ' ') ||
      line.back() != kEdgeByte) {
    NoteFailure(2, "is not the bottom of a subject tab");
  }
}

void BoxReader::ReadRow(std::string_view line) {
  const bool isRow = IsRow(line);
  // The bottom edge is no row either and is noted here like any other; Finish lets it pass when it
  // is the last line.
  if (!isRow && !badRow_) {
    badRow_ = true;
    badRowAt_ = lines_ - 1;
  }
  if (keep_ == Keep::Nothing) return;
  // A line that is no row leaves an empty text, so that body_ and recentRows_ advance by one for
  // every line.
  std::string text;
  if (isRow) {
    text = TrimmedRight(line.substr(kBoxIndent.size() + 2, line.size() - kBoxIndent.size() - 3));
  }
  if (keep_ == Keep::Body) body_.push_back(text);
  recentRows_[0] = std::move(recentRows_[1]);
  recentRows_[1] = std::move(recentRows_[2]);
  recentRows_[2] = std::move(text);
}

// The posted-by row follows an empty row: "Posted by NAME on MM-DD-YYYY".
void BoxReader::ReadPostedBy(BoxFields& fields) {
  // With a single body row, recentRows_[0] was never filled and would pass for the empty row,
  // hence the count first.
  if (fields.bodyLines < 2 || !recentRows_[0].empty()) return;
  const std::string_view last = recentRows_[1];
  const std::size_t fixed = kPostedBy.size() + kPostedOn.size() + kDateLength;
  // " on " and the date are matched from the end, so a name that holds the same words stays whole.
  // The size check keeps the pieces from overlapping.
  if (!last.starts_with(kPostedBy) || last.size() < fixed ||
      last.substr(last.size() - kDateLength - kPostedOn.size(), kPostedOn.size()) != kPostedOn ||
      !IsDate(last.substr(last.size() - kDateLength))) {
    return;
  }
  fields.date = std::string(last.substr(last.size() - kDateLength));
  fields.poster = std::string(last.substr(kPostedBy.size(), last.size() - fixed));
  fields.bodyLines -= 2;
  if (keep_ == Keep::Body) fields.body.resize(fields.bodyLines);
}

std::optional<std::string> BoxReader::Finish(std::size_t firstLine, BoxFields& fields) {
  const auto fail = [&](std::size_t index, const char* what) {
    return "line " + std::to_string(firstLine + index) + " " + what;
  };
  // Comes first, as two boxes run together would otherwise be reported as a bad row at the first
  // one's bottom edge.
  if (borders_ > 1) {
    return "lines " + std::to_string(firstLine) + " to " + std::to_string(firstLine + lines_ - 1) +
           " hold " + std::to_string(borders_) +
           " boxes with no empty line between them, so they cannot be told apart";
  }
  // Also catches a block of no lines, before `lines_ - 1` below could wrap.
  if (lines_ < 4) return fail(0, "begins a block too short to be a box");
  // Handed over before the checks below, so a block that fails them can still be named by its
  // subject.
  if (subjectRead_) fields.subject = std::move(subject_);
  if (failure_ != nullptr) return fail(failedAt_, failure_);
  if (!lastIsBorder_) return fail(lines_ - 1, "is not a box's bottom edge");
  if (badRow_ && badRowAt_ < lines_ - 1) return fail(badRowAt_, "is not a row of a box");
  if (keep_ == Keep::Nothing) return std::nullopt;
  // Less the three top lines and the bottom edge: 9 lines give 5 rows, and 3 once ReadPostedBy
  // takes off the empty row and the posted-by row.
  fields.bodyLines = lines_ - 4;
  if (keep_ == Keep::Body) {
    body_.pop_back();  // the bottom edge
    fields.body = std::move(body_);
  }
  ReadPostedBy(fields);
  return std::nullopt;
}

}  // namespace corvanto
