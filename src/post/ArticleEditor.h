#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/BulletinBox.h"
#include "input/CallerText.h"

namespace corvanto {

/// How far the caller has come with the article.
enum class EditorOutcome {
  Editing,    // still typing
  Saved,      // /S: the article is ready to post
  Aborted,    // /A
  NoSubject,  // the subject was left empty twice
  NoName,     // the caller's name was left empty twice
  Named,      // the name alone was asked for, and given
};

/// Whether the questionnaire first asks the caller's name (no host named
/// the caller), or asks the name alone (a board's session, which asks for
/// the articles after it).
enum class AskName { No, Yes, Only };

/// The news questionnaire as a caller types it, one byte at a time, with
/// no I/O of its own: each byte given gives the bytes that go back to the
/// caller's screen (CP437, CR LF line ends, a few ANSI cursor sequences).
///
/// Asked for, the caller's name comes first (at most kNameLimit bytes, an
/// empty one asked for once more, /A aborts). The subject takes at most
/// kSubjectLimit bytes, a body line at most
/// kLineLimit, the body at most kBodyLineLimit lines. A body line that
/// reaches its limit wraps at its last blank: the word after it moves to
/// the next line. Backspace (08h) and delete (7Fh) take back the last byte
/// of the line; at the start of a body line they go back to the end of the
/// line above, and an empty line left that way is gone. Ctrl-U (15h) takes
/// back the whole line, Ctrl-W (17h) its last word with the blanks after
/// it, and a tab (09h) gives blanks up to the next multiple of kTabStop.
/// CR, LF or CR LF ends a line. /S (or /s) on a line of its own saves, /A
/// aborts; an empty subject is asked for once more, and /S on a body
/// without text asks for the text. A body line of its own may also be /L
/// (the article listed, /L N from line N), /E N (line N back to be
/// changed), /D N (line N deleted), /E or /D alone (the line number asked
/// for), /? or /H (the commands and keys, at the subject too). Enter on a line taken back ends
/// it where it stands and goes on at the end of the article; a command
/// typed there leaves it as it was. Every other byte below 20h, and every
/// ESC sequence (arrow keys included), is dropped and never stored.
class ArticleEditor {
 public:
  /// The box's limits: past them the bulletin's right edge moves out.
  static constexpr std::size_t kSubjectLimit = corvanto::kSubjectLimit;
  static constexpr std::size_t kLineLimit = kRowTextLimit;
  static constexpr std::size_t kBodyLineLimit = kCallerBodyLines;
  /// A name that fits the posted-by row beside its words and the date.
  static constexpr std::size_t kNameLimit = kPosterNameLimit;
  /// A tab moves on to the next multiple of this many characters.
  static constexpr std::size_t kTabStop = 8;

  explicit ArticleEditor(AskName askName = AskName::No)
      : stage_(askName == AskName::No ? Stage::Subject : Stage::Name),
        nameOnly_(askName == AskName::Only) {}

  /// The opening screen: a clear screen, the header and the first prompt.
  std::string Start();
  /// Takes one byte typed by the caller.
  std::string Take(char byte);
  /// `message` on a line of its own below what the caller is typing, then
  /// the prompt again with the line typed so far, to be typed on.
  std::string Notice(const std::string& message);

  EditorOutcome outcome() const { return outcome_; }
  /// The name the caller gave, blanks at both ends removed; empty when not
  /// asked.
  const std::string& name() const { return name_; }
  const std::string& subject() const { return subject_; }
  /// The body lines stored so far; a line taken back to be changed is not
  /// among them until it ends.
  const std::vector<std::string>& body() const { return body_; }

  /// The answer file: the subject, then each body line, every line ending
  /// with CR LF.
  std::string AnswerFile() const;

 private:
  enum class Stage { Name, Subject, Body, LineNumber };
  enum class Escape { None, Start, Sequence, SingleShift };

  std::string TakeEscape(char byte);
  std::string TakeEditingKey(char byte);
  std::string EndLine();
  std::string EndName(const std::string& line);
  std::string EndSubject(const std::string& line);
  std::string EndBodyLine(const std::string& line);
  std::string Command(char letter, std::optional<std::size_t> number);
  std::string ChooseLine(char letter, std::optional<std::size_t> number);
  std::string EndLineNumber(const std::string& line);
  std::string SubjectIntroduction() const;
  std::string AddByte(char byte);
  std::string AddTab();
  std::string Wrap(char byte);
  std::string EraseBack(std::size_t keep);
  std::string BackIntoLineAbove();
  std::string Listing(std::size_t first) const;
  std::string Prompt() const;
  std::string LinePrompt() const;
  std::string Resume() const { return Prompt() + line_; }
  std::size_t Limit() const;
  bool AtEnd() const { return at_ == body_.size(); }
  bool Full() const { return AtEnd() && body_.size() >= kBodyLineLimit; }
  void PutBackTakenLine();

  Stage stage_;
  bool nameOnly_;
  Escape escape_ = Escape::None;
  EditorOutcome outcome_ = EditorOutcome::Editing;
  bool afterCarriageReturn_ = false;
  bool subjectAskedAgain_ = false;
  bool nameAskedAgain_ = false;
  std::string name_;
  std::string line_;
  std::string subject_;
  std::vector<std::string> body_;
  /// Where the line being typed goes into the body when it ends.
  std::size_t at_ = 0;
  /// The stored text of the line being typed, when it was taken back from
  /// the body (by /E or a backspace): what a command puts back.
  std::optional<std::string> taken_;
  /// How many rows right above the cursor show the body lines before at_,
  /// in order, so that a backspace can go up into them on the screen.
  std::size_t rowsAbove_ = 0;
  /// /E or /D waiting for its line number.
  char pendingCommand_ = 0;
};

}  // namespace corvanto
