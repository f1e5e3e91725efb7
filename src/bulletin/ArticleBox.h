#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto {

/// What the box of one article says, once its lines are read as one box as
/// the door draws it.
struct BoxFields {
  std::string subject;
  std::string poster;  // empty when the box has no posted-by row
  std::string date;    // MM-DD-YYYY of the posted-by row
  std::size_t bodyLines = 0;
  std::vector<std::string> body;  // the body rows' texts, when kept
};

/// True for a box's bottom edge: the indent, └, the frame's width of ─ and
/// ┘; anything may follow (the pause of a run with /ENTERALL).
bool IsBottomBorder(std::string_view line);

/// Reads the box of one article line by line, so that a block of any length
/// takes the memory of a few lines: its lines without escape sequences and
/// without blanks at their ends, its article end left out.
class BoxReader {
 public:
  /// What is kept of the rows besides whether they are one box.
  enum class Keep {
    Nothing,  // no field is filled in
    Fields,   // the fields, with the body rows counted
    Body,     // and every body row's text
  };
  explicit BoxReader(Keep keep) : keep_(keep) {}

  /// The next line of the block.
  void Add(std::string_view line);
  /// The lines added are the whole block, its first line numbered
  /// `firstLine`: nothing when they are one box, with `fields` filled in;
  /// otherwise what they are not ("line 12 is not a row of a box").
  std::optional<std::string> Finish(std::size_t firstLine, BoxFields& fields);

 private:
  void CheckTabTop(std::string_view line);
  void ReadFrameTop(std::string_view line);
  void CheckTabBottom(std::string_view line);
  void ReadRow(std::string_view line);
  void NoteFailure(std::size_t index, const char* what);
  void ReadPostedBy(BoxFields& fields);

  Keep keep_;
  std::size_t lines_ = 0;
  std::size_t borders_ = 0;        // lines that are a box's bottom edge
  bool lastIsBorder_ = false;      // the last line added is one
  std::size_t failedAt_ = 0;       // the first of lines 1 to 3 that is not what it should be,
  const char* failure_ = nullptr;  // and what it is not
  std::size_t badRowAt_ = 0;       // the first line from the fourth on that is no row
  bool badRow_ = false;
  bool subjectRead_ = false;
  std::string subject_;
  // The texts of the last three lines read as rows, newest last; the last
  // line of all is the bottom edge, so the two before it may be the empty
  // row and the posted-by row.
  std::string recentRows_[3];
  std::vector<std::string> body_;
};

}  // namespace corvanto
