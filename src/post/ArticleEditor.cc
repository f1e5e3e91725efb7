#include "post/ArticleEditor.h"

#include "platform/DosNames.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kBell = '\x07';
const std::string kLineEnd = "\r\n";
const std::string kErase = "\b \b";
const std::string kNamePrompt = "Your name: ";
const std::string kSubjectPrompt = "Subject: ";
const std::string kFullPrompt = "/S or /A: ";

std::string Trimmed(const std::string& text) { return TrimLeft(TrimRight(Text(text))).bytes(); }

bool IsCommand(const std::string& line, char letter) {
  const std::string command = Trimmed(line);
  return command.size() == 2 && command[0] == '/' && AsciiUpper(command[1]) == letter;
}

std::string WithoutTrailingBlanks(std::string text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

}  // namespace

std::string ArticleEditor::Start() {
  return std::string(1, kEscape) + "[0m" + kEscape + "[2J" + kEscape + "[H" +
         "Corvanto News: a new article for the bulletins" + kLineEnd + std::string(46, '\xC4') +
         kLineEnd + kLineEnd +
         (stage_ == Stage::Name
              ? "The name to post under, " + std::to_string(kNameLimit) +
                    " characters at most; /A cancels." + kLineEnd + kLineEnd + kNamePrompt
              : SubjectIntroduction());
}

std::string ArticleEditor::SubjectIntroduction() const {
  return "The subject takes " + std::to_string(kSubjectLimit) + " characters at most; /A cancels." +
         kLineEnd + kLineEnd + kSubjectPrompt;
}

std::string ArticleEditor::LinePrompt() const {
  if (stage_ == Stage::Full) return kFullPrompt;
  const std::size_t number = body_.size() + 1;
  return (number < 10 ? " " : "") + std::to_string(number) + ": ";
}

std::string ArticleEditor::Take(char byte) {
  if (outcome_ != EditorOutcome::Editing) return "";
  const unsigned char code = static_cast<unsigned char>(byte);
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = false;

  switch (escape_) {
    case Escape::None:
      break;
    case Escape::Start:
      escape_ = byte == '['       ? Escape::Sequence
                : byte == 'O'     ? Escape::SingleShift
                : byte == kEscape ? Escape::Start
                                  : Escape::None;
      return "";
    case Escape::Sequence:
      // Parameter and intermediate bytes go on; a final byte (40h to 7Eh)
      // or anything else ends the sequence.
      if (code < 0x20 || code > 0x3F) escape_ = Escape::None;
      return "";
    case Escape::SingleShift:
      escape_ = Escape::None;
      return "";
  }

  if (byte == kEscape) {
    escape_ = Escape::Start;
    return "";
  }
  if (byte == '\r') {
    afterCarriageReturn_ = true;
    return EndLine();
  }
  if (byte == '\n' || byte == '\0') {
    // The LF or NUL that terminals and telnet send after a CR.
    return afterCarriageReturn ? "" : (byte == '\n' ? EndLine() : "");
  }
  if (byte == '\b' || code == 0x7F) {
    if (line_.empty()) return "";
    line_.pop_back();
    return kErase;
  }
  if (code < 0x20) return "";
  return AddByte(byte);
}

std::string ArticleEditor::AddByte(char byte) {
  const std::size_t limit = stage_ == Stage::Name      ? kNameLimit
                            : stage_ == Stage::Subject ? kSubjectLimit
                                                       : kLineLimit;
  if (line_.size() < limit) {
    line_ += byte;
    return std::string(1, byte);
  }
  // A full name or subject, the last body line and the /S or /A prompt do
  // not wrap.
  if (stage_ != Stage::Body || body_.size() + 1 >= kBodyLineLimit) {
    return std::string(1, kBell);
  }
  std::string screen;
  std::string carried;
  if (byte == ' ') {
    body_.push_back(line_);
  } else {
    const std::size_t blank = line_.find_last_of(' ');
    if (blank != std::string::npos) {
      carried = line_.substr(blank + 1);
      for (std::size_t count = 0; count < carried.size(); ++count) screen += kErase;
      body_.push_back(WithoutTrailingBlanks(line_.substr(0, blank)));
    } else {
      body_.push_back(line_);
    }
    carried += byte;
  }
  line_ = carried;
  return screen + kLineEnd + LinePrompt() + carried;
}

std::string ArticleEditor::EndLine() {
  const std::string line = line_;
  line_.clear();
  if (stage_ == Stage::Name) return EndName(line);
  if (stage_ == Stage::Subject) {
    if (IsCommand(line, 'A')) {
      outcome_ = EditorOutcome::Aborted;
      return kLineEnd;
    }
    if (Trimmed(line).empty() || IsCommand(line, 'S')) {
      if (subjectAskedAgain_) {
        outcome_ = EditorOutcome::NoSubject;
        return kLineEnd;
      }
      subjectAskedAgain_ = true;
      return kLineEnd + "An article needs a subject." + kLineEnd + kSubjectPrompt;
    }
    subject_ = line;
    stage_ = Stage::Body;
    return kLineEnd + kLineEnd + "Now the article, " + std::to_string(kLineLimit) +
           " characters a line, " + std::to_string(kBodyLineLimit) + " lines at most." + kLineEnd +
           "/S on a line of its own posts it; /A cancels." + kLineEnd + kLineEnd + LinePrompt();
  }
  if (IsCommand(line, 'S')) {
    outcome_ = EditorOutcome::Saved;
    return kLineEnd;
  }
  if (IsCommand(line, 'A')) {
    outcome_ = EditorOutcome::Aborted;
    return kLineEnd;
  }
  if (stage_ == Stage::Full) {
    return kLineEnd + "The article is full: /S posts it, /A cancels." + kLineEnd + LinePrompt();
  }
  body_.push_back(line);
  if (body_.size() == kBodyLineLimit) {
    stage_ = Stage::Full;
    return kLineEnd + "That was the last line: /S posts the article, /A cancels." + kLineEnd +
           LinePrompt();
  }
  return kLineEnd + LinePrompt();
}

std::string ArticleEditor::EndName(const std::string& line) {
  if (IsCommand(line, 'A')) {
    outcome_ = EditorOutcome::Aborted;
    return kLineEnd;
  }
  if (Trimmed(line).empty()) {
    if (nameAskedAgain_) {
      outcome_ = EditorOutcome::NoName;
      return kLineEnd;
    }
    nameAskedAgain_ = true;
    return kLineEnd + "An article needs the name of its poster." + kLineEnd + kNamePrompt;
  }
  name_ = Trimmed(line);
  stage_ = Stage::Subject;
  return kLineEnd + kLineEnd + SubjectIntroduction();
}

std::string ArticleEditor::AnswerFile() const {
  std::string file = subject_ + kLineEnd;
  for (const std::string& line : body_) file += line + kLineEnd;
  return file;
}

}  // namespace corvanto
