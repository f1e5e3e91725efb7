#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bulletin/BulletinBox.h"

namespace corvanto {

/// How far the caller has come with the article.
enum class EditorOutcome {
  Editing,    // still typing
  Saved,      // /S: the article is ready to post
  Aborted,    // /A
  NoSubject,  // the subject was left empty twice
  NoName,     // the caller's name was left empty twice
};

/// Whether the questionnaire first asks the caller's name (no host named
/// the caller).
enum class AskName { No, Yes };

/// The news questionnaire as a caller types it, one byte at a time, with
/// no I/O of its own: each byte given gives the bytes that go back to the
/// caller's screen (CP437, CR LF line ends).
///
/// Asked for, the caller's name comes first (at most kNameLimit bytes, an
/// empty one asked for once more, /A aborts). The subject takes at most
/// kSubjectLimit bytes, a body line at most
/// kLineLimit, the body at most kBodyLineLimit lines. A body line that
/// reaches its limit wraps at its last blank: the word after it moves to
/// the next line. Backspace (08h) and delete (7Fh) take back the last byte
/// of the line. CR, LF or CR LF ends a line. /S (or /s) on a line of its own
/// saves, /A aborts; an empty subject is asked for once more. Every other
/// byte below 20h, and every ESC sequence (arrow keys included), is
/// dropped and never stored.
class ArticleEditor {
 public:
  /// The box's limits: past them the bulletin's right edge moves out.
  static constexpr std::size_t kSubjectLimit = corvanto::kSubjectLimit;
  static constexpr std::size_t kLineLimit = kRowTextLimit;
  static constexpr std::size_t kBodyLineLimit = 98;
  /// A name that fits the posted-by row beside its words and the date.
  static constexpr std::size_t kNameLimit =
      kRowTextLimit - kPostedBy.size() - kPostedOn.size() - kDateLength;

  explicit ArticleEditor(AskName askName = AskName::No)
      : stage_(askName == AskName::Yes ? Stage::Name : Stage::Subject) {}

  /// The opening screen: a clear screen, the header and the first prompt.
  std::string Start();
  /// Takes one byte typed by the caller.
  std::string Take(char byte);

  EditorOutcome outcome() const { return outcome_; }
  /// The name the caller gave, blanks at both ends removed; empty when not
  /// asked.
  const std::string& name() const { return name_; }
  const std::string& subject() const { return subject_; }
  const std::vector<std::string>& body() const { return body_; }

  /// The answer file: the subject, then each body line, every line ending
  /// with CR LF.
  std::string AnswerFile() const;

 private:
  enum class Stage { Name, Subject, Body, Full };
  enum class Escape { None, Start, Sequence, SingleShift };

  std::string EndLine();
  std::string EndName(const std::string& line);
  std::string SubjectIntroduction() const;
  std::string AddByte(char byte);
  std::string LinePrompt() const;

  Stage stage_;
  Escape escape_ = Escape::None;
  EditorOutcome outcome_ = EditorOutcome::Editing;
  bool afterCarriageReturn_ = false;
  bool subjectAskedAgain_ = false;
  bool nameAskedAgain_ = false;
  std::string name_;
  std::string line_;
  std::string subject_;
  std::vector<std::string> body_;
};

}  // namespace corvanto
