/*
 * Turns each typed byte into the bytes that go back to the screen while the article grows in
 * memory. Take() drops escape sequences, joins CR LF into one line end and hands the rest to the
 * editing keys; EndLine() gives a finished line to the handler of the current stage. In the body,
 * at_ is the index where line_ will be inserted, and a line taken back is out of body_ until it
 * ends or a command puts taken_ back. rowsAbove_ follows the screen and must drop to 0 whenever
 * other text comes between the rows. Once outcome_ leaves Editing, further input is ignored.
 */
#include "post/ArticleEditor.h"

#include <algorithm>

#include "input/CallerText.h"
#include "platform/DosNames.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kBell = '\x07';
constexpr char kEraseLineKey = '\x15';  // Ctrl-U
constexpr char kEraseWordKey = '\x17';  // Ctrl-W
const std::string kLineEnd = "\r\n";
// Steps back, overwrites with a blank and steps back again, since a backspace alone leaves the
// character on the screen.
const std::string kErase = "\b \b";
const std::string kClearToEnd = "\x1B[K";
const std::string kCursorUp = "\x1B[A";
const std::string kNamePrompt = "Your name: ";
const std::string kSubjectPrompt = "Subject: ";
const std::string kFullPrompt = "/S or /A: ";
const std::string kNoLinesYet = "The article has no lines yet.";
const std::string kFullText = "The article is full: /S posts it, /A cancels.";

// A 25-row screen keeps at most this many rows above the cursor's row.
constexpr std::size_t kRowsAboveKept = 23;

const char kHelp[] =
    "On a line of its own:\r\n"
    "  /S      posts the article\r\n"
    "  /A      cancels it: nothing is posted\r\n"
    "  /L      lists the article (/L 20: from line 20 on)\r\n"
    "  /E 3    takes line 3 back to be changed; Enter ends it\r\n"
    "  /D 3    deletes line 3\r\n"
    "  /?      shows this help (/H too)\r\n"
    "While typing:\r\n"
    "  Backspace takes back a character; at the start of a line it goes\r\n"
    "            back into the line above\r\n"
    "  Ctrl-W    takes back the last word, Ctrl-U the whole line\r\n"
    "  Tab       moves on to the next stop, every 8 characters\r\n";

std::string Trimmed(const std::string& text) { return TrimLeft(TrimRight(Text(text))).bytes(); }

bool IsCommand(const std::string& line, char letter) {
  const std::string command = Trimmed(line);
  return command.size() == 2 && command[0] == '/' && AsciiUpper(command[1]) == letter;
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// A line number of one to three digits.
std::optional<std::size_t> LineNumberOf(const std::string& digits) {
  // Three digits at most keep stoi from overflowing. Zero passes here and is refused by the range
  // checks in Command() and ChooseLine().
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoi(digits));
}

// A body command on a line of its own: its letter, raised, and the line
// number after it, if any.
struct BodyCommand {
  char letter;
  std::optional<std::size_t> number;
};

// No result means the line is text for the article: "/L20" and "/l 20" both give L with 20, while
// "/s now" and "/E x" are stored as typed.
std::optional<BodyCommand> BodyCommandOf(const std::string& line) {
  const std::string command = Trimmed(line);
  if (command.size() < 2 || command[0] != '/') return std::nullopt;
  const char letter = AsciiUpper(command[1]);
  const std::string rest = Trimmed(command.substr(2));
  if (std::string("SA?H").find(letter) != std::string::npos) {
    if (!rest.empty()) return std::nullopt;
    return BodyCommand{letter == 'H' ? '?' : letter, std::nullopt};
  }
  if (std::string("LED").find(letter) == std::string::npos) return std::nullopt;
  if (rest.empty()) return BodyCommand{letter, std::nullopt};
  const std::optional<std::size_t> number = LineNumberOf(rest);
  if (!number) return std::nullopt;
  return BodyCommand{letter, number};
}

// Pads to two digits so that the text starts in the same column: " 9: " and "10: ".
std::string NumberedPrompt(std::size_t number) {
  return (number < 10 ? " " : "") + std::to_string(number) + ": ";
}

std::string LinesText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

bool HasText(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find_first_not_of(' ') != std::string::npos;
  });
}

}  // namespace

std::string ArticleEditor::Start() {
  // C4h is the CP437 horizontal line; 46 of them underline the 46-character title, so the two must
  // change together.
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
  return Full() ? kFullPrompt : NumberedPrompt(at_ + 1);
}

std::string ArticleEditor::Prompt() const {
  switch (stage_) {
    case Stage::Name:
      return kNamePrompt;
    case Stage::Subject:
      return kSubjectPrompt;
    case Stage::LineNumber:
      // pendingCommand_ is E or D for as long as this stage lasts; EndLineNumber() clears it as it
      // leaves.
      return std::string(pendingCommand_ == 'E' ? "Change" : "Delete") + " which line (1-" +
             std::to_string(body_.size()) + ")? ";
    case Stage::Body:
      break;
  }
  return LinePrompt();
}

std::size_t ArticleEditor::Limit() const {
  switch (stage_) {
    case Stage::Name:
      return kNameLimit;
    case Stage::Subject:
      return kSubjectLimit;
    case Stage::LineNumber:
      return 2;  // kBodyLineLimit has two digits
    case Stage::Body:
      break;
  }
  return kLineLimit;
}

std::string ArticleEditor::Notice(const std::string& message) {
  if (outcome_ != EditorOutcome::Editing) return "";
  // The message now stands between the cursor and the body lines, so a backspace must not move up
  // the screen.
  rowsAbove_ = 0;
  return kLineEnd + message + kLineEnd + Resume();
}

std::string ArticleEditor::Take(char byte) {
  if (outcome_ != EditorOutcome::Editing) return "";
  const bool afterCarriageReturn = afterCarriageReturn_;
  // Cleared on each byte, so just an LF or NUL directly after the CR is dropped: CR LF ends one
  // line, CR LF LF ends two.
  afterCarriageReturn_ = false;
  // Comes before the CR test: a byte that belongs to a sequence is swallowed whatever it is, and a
  // CR there ends no line.
  if (escape_ != Escape::None) return TakeEscape(byte);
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
  return TakeEditingKey(byte);
}

std::string ArticleEditor::TakeEscape(char byte) {
  const unsigned char code = static_cast<unsigned char>(byte);
  switch (escape_) {
    case Escape::Start:
      // The state outlives the call, so a sequence may arrive in pieces. ESC [ 1 ; 5 C stays in
      // Sequence through 1, ; and 5 and ends at C (43h); ESC O takes one more byte.
      escape_ = byte == '['       ? Escape::Sequence
                : byte == 'O'     ? Escape::SingleShift
                : byte == kEscape ? Escape::Start
                                  : Escape::None;
      break;
    case Escape::Sequence:
      // Parameter and intermediate bytes go on; a final byte (40h to 7Eh)
      // or anything else ends the sequence.
      if (code < 0x20 || code > 0x3F) escape_ = Escape::None;
      break;
    case Escape::SingleShift:
    case Escape::None:
      escape_ = Escape::None;
      break;
  }
  return "";
}

std::string ArticleEditor::TakeEditingKey(char byte) {
  const unsigned char code = static_cast<unsigned char>(byte);
  if (byte == '\b' || code == 0x7F) {
    if (!line_.empty()) return EraseBack(line_.size() - 1);
    return stage_ == Stage::Body ? BackIntoLineAbove() : "";
  }
  if (byte == kEraseLineKey) return EraseBack(0);
  if (byte == kEraseWordKey) {
    // Trailing blanks go with the word: in "go to" plus two blanks, `last` is 4 and `blank` is 2,
    // so three bytes stay, "go" and its blank. A single word or nothing but blanks leaves an empty
    // line.
    const std::size_t last = line_.find_last_not_of(' ');
    const std::size_t blank = last == std::string::npos ? last : line_.find_last_of(' ', last);
    return EraseBack(last == std::string::npos || blank == std::string::npos ? 0 : blank + 1);
  }
  // A blank is no digit, so at the line number a tab would just ring the bell.
  if (byte == '\t') return stage_ == Stage::LineNumber ? "" : AddTab();
  if (code < 0x20) return "";
  return AddByte(byte);
}

// `keep` must not exceed the line's length, or resize would add NUL bytes. One erase per byte is
// enough because each CP437 byte fills one column.
std::string ArticleEditor::EraseBack(std::size_t keep) {
  std::string screen;
  for (std::size_t count = keep; count < line_.size(); ++count) screen += kErase;
  line_.resize(keep);
  return screen;
}

// The line being typed is empty: a new one was never stored, and one taken
// back the caller emptied. It goes, and the line above is typed on at its
// end, on its own row where the screen still shows it there.
std::string ArticleEditor::BackIntoLineAbove() {
  if (at_ == 0) return "";
  --at_;
  // Replaces the text of a line the caller had taken back and emptied, so a later command cannot
  // bring that one back; it restores the line above instead.
  taken_ = body_[at_];
  body_.erase(body_.begin() + static_cast<std::ptrdiff_t>(at_));
  line_ = *taken_;
  std::string screen = "\r" + kClearToEnd;
  // With no known row above, the line is redrawn on the row just cleared. Otherwise the cursor
  // goes up and writes over the same prompt and text.
  if (rowsAbove_ > 0) {
    --rowsAbove_;
    screen += kCursorUp + "\r";
  }
  return screen + Resume() + kClearToEnd;
}

std::string ArticleEditor::AddTab() {
  // Counts from the start of the text, not the prompt: with 10 characters typed, 6 blanks lead to
  // 16; with 8 typed, a full 8 follow.
  const std::size_t blanks = kTabStop - line_.size() % kTabStop;
  std::string screen;
  for (std::size_t count = 0; count < blanks; ++count) {
    // A tab that reaches the limit ends there: past it a body line wraps
    // (or the bell rings) once, as for one blank.
    if (line_.size() >= Limit()) return count == 0 ? AddByte(' ') : screen;
    screen += AddByte(' ');
  }
  return screen;
}

std::string ArticleEditor::AddByte(char byte) {
  if (stage_ == Stage::LineNumber && !IsDigit(byte)) return std::string(1, kBell);
  if (line_.size() < Limit()) {
    line_ += byte;
    return std::string(1, byte);
  }
  // A full name or subject, the last body line and the /S or /A prompt do
  // not wrap.
  if (stage_ != Stage::Body || body_.size() + 1 >= kBodyLineLimit) {
    return std::string(1, kBell);
  }
  return Wrap(byte);
}

// The full line goes into the body where it stands; the word being typed
// moves down to a new line after it, by the one rule for a caller's lines,
// and is taken off the screen first.
std::string ArticleEditor::Wrap(char byte) {
  const std::vector<std::string> rows = WrapCallerLine(line_ + byte, kLineLimit);
  const std::string carried = rows.back();
  std::string screen;
  // Starts at 1 because the new byte is in `carried` but not yet on the screen: when "s" turns
  // "word" into "words", four characters are erased.
  for (std::size_t count = 1; count < carried.size(); ++count) screen += kErase;
  body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(at_), rows.front());
  ++at_;
  // The changed text is now partly in the body; putting the old line back as well would repeat it.
  taken_.reset();
  rowsAbove_ = std::min(rowsAbove_ + 1, kRowsAboveKept);
  line_ = carried;
  return screen + kLineEnd + LinePrompt() + carried;
}

std::string ArticleEditor::EndLine() {
  const std::string line = line_;
  // Must come before the handlers: their Resume() shows line_ after the prompt, and /E fills it
  // with the line to change, which a later clear would wipe.
  line_.clear();
  switch (stage_) {
    case Stage::Name:
      return EndName(line);
    case Stage::Subject:
      return EndSubject(line);
    case Stage::LineNumber:
      return EndLineNumber(line);
    case Stage::Body:
      break;
  }
  return EndBodyLine(line);
}

std::string ArticleEditor::EndSubject(const std::string& line) {
  if (IsCommand(line, 'A')) {
    outcome_ = EditorOutcome::Aborted;
    return kLineEnd;
  }
  if (IsCommand(line, '?') || IsCommand(line, 'H')) {
    return kLineEnd + kHelp + kLineEnd + kSubjectPrompt;
  }
  // /S has nothing to post yet and counts as an empty subject. Asking for help does not use up the
  // second chance.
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
         "/S on a line of its own posts it; /A cancels." + kLineEnd +
         "/? lists the commands that list, change and delete lines." + kLineEnd + kLineEnd +
         LinePrompt();
}

std::string ArticleEditor::EndBodyLine(const std::string& line) {
  if (const std::optional<BodyCommand> command = BodyCommandOf(line)) {
    // Runs before the command so that line numbers count the whole article and /S posts the line
    // being changed too, in its old wording.
    PutBackTakenLine();
    rowsAbove_ = 0;
    return Command(command->letter, command->number);
  }
  // Tested after the commands, so /S, /A and /D still work on a full article; other text typed
  // here is dropped.
  if (Full()) return kLineEnd + kFullText + kLineEnd + LinePrompt();
  // Taken before the insert, which changes the body's size and with it the answer.
  const bool atEnd = AtEnd();
  body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(at_), line);
  taken_.reset();
  at_ = body_.size();
  // After a line changed in the middle, typing goes on at the end, so the row above no longer
  // shows the line before at_.
  rowsAbove_ = atEnd ? std::min(rowsAbove_ + 1, kRowsAboveKept) : 0;
  if (Full()) {
    rowsAbove_ = 0;
    return kLineEnd +
           (atEnd ? "That was the last line: /S posts the article, /A cancels." : kFullText) +
           kLineEnd + LinePrompt();
  }
  return kLineEnd + LinePrompt();
}

// A line taken back to be changed keeps its text when a command comes
// instead; typing goes on at the end of the article.
void ArticleEditor::PutBackTakenLine() {
  // The insert needs the old at_, so at_ moves to the end afterwards. What was typed over the line
  // is discarded.
  if (taken_) body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(at_), *taken_);
  taken_.reset();
  at_ = body_.size();
}

std::string ArticleEditor::Command(char letter, std::optional<std::size_t> number) {
  switch (letter) {
    case 'S':
      if (!HasText(body_)) {
        return kLineEnd + "An article needs at least one line of text." + kLineEnd + Resume();
      }
      outcome_ = EditorOutcome::Saved;
      return kLineEnd;
    case 'A':
      outcome_ = EditorOutcome::Aborted;
      return kLineEnd;
    case '?':
      return kLineEnd + kHelp + kLineEnd + Resume();
    case 'L':
      // Without a number /L lists even an empty article; a number outside it goes on to
      // ChooseLine() for the message.
      if (!number || (*number >= 1 && *number <= body_.size())) {
        return kLineEnd + Listing(number.value_or(1)) + Resume();
      }
      break;  // a number past the article is told as for /E and /D
    default:
      break;
  }
  return ChooseLine(letter, number);
}

// /E and /D, and /L with a number past the article.
std::string ArticleEditor::ChooseLine(char letter, std::optional<std::size_t> number) {
  if (body_.empty()) return kLineEnd + kNoLinesYet + kLineEnd + Resume();
  if (!number) {
    // /L without a number never gets here, so the question is for E or D. The answer comes back
    // through EndLineNumber().
    pendingCommand_ = letter;
    stage_ = Stage::LineNumber;
    return kLineEnd + Resume();
  }
  if (*number < 1 || *number > body_.size()) {
    return kLineEnd + "There is no line " + std::to_string(*number) + ": the article has " +
           LinesText(body_.size()) + "." + kLineEnd + Resume();
  }
  const std::size_t index = *number - 1;
  const std::string lineName = "Line " + std::to_string(*number);
  if (letter == 'D') {
    body_.erase(body_.begin() + static_cast<std::ptrdiff_t>(index));
    // The body is one line shorter; an at_ left at the old end would put the next insert past it.
    at_ = body_.size();
    return kLineEnd + lineName + " is deleted; the lines after it move up." + kLineEnd + Resume();
  }
  taken_ = body_[index];
  body_.erase(body_.begin() + static_cast<std::ptrdiff_t>(index));
  // /E 3 in five lines leaves four in body_ and at_ at 2: the prompt shows 3 with the old text,
  // and Enter inserts it between the same neighbours.
  at_ = index;
  line_ = *taken_;
  return kLineEnd + Resume();
}

std::string ArticleEditor::EndLineNumber(const std::string& line) {
  // Set back first, so that Resume() gives the body prompt and a line chosen with /E is typed on
  // under the body's rules.
  stage_ = Stage::Body;
  const char letter = pendingCommand_;
  pendingCommand_ = 0;
  const std::optional<std::size_t> number = LineNumberOf(Trimmed(line));
  // An empty answer is thus the way out: it leaves the article unchanged.
  if (!number) return kLineEnd + "No line was chosen." + kLineEnd + Resume();
  return ChooseLine(letter, number);
}

std::string ArticleEditor::Listing(std::size_t first) const {
  std::string text = kSubjectPrompt + subject_ + kLineEnd;
  if (body_.empty()) text += kNoLinesYet + kLineEnd;
  // `first` counts from 1; a 0 would wrap around to a huge index and list nothing. Command()
  // passes 1 or a number it has checked.
  for (std::size_t index = first - 1; index < body_.size(); ++index) {
    text += NumberedPrompt(index + 1) + body_[index] + kLineEnd;
  }
  return text + kLineEnd;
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
  // With the name alone asked for, the editor is done here and the subject stage is never reached.
  if (nameOnly_) {
    outcome_ = EditorOutcome::Named;
    return kLineEnd;
  }
  stage_ = Stage::Subject;
  return kLineEnd + kLineEnd + SubjectIntroduction();
}

// Reads stored lines, not line_. By the time /S sets Saved, a line taken back is in body_ again,
// so the file is whole.
std::string ArticleEditor::AnswerFile() const {
  std::string file = subject_ + kLineEnd;
  for (const std::string& line : body_) file += line + kLineEnd;
  return file;
}

}  // namespace corvanto
