#include "input/PosterIdentity.h"

#include <algorithm>
#include <string>

#include "input/CallerText.h"
#include "platform/DosNames.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr int kDropFileLinesRead = 12;
constexpr int kFirstNameLine = 7;
constexpr int kLastNameLine = 8;

/// The first byte upper-cased, every later one lower-cased: "TWO WORDS"
/// gives "Two words", and a leading blank stays the byte that is raised.
Text Capitalised(const Text& name) {
  if (name.empty()) return name;
  return UpperCase(LeftPart(name, 1)) + LowerCase(MidPart(name, 2, static_cast<int>(name.size())));
}

Text TrimmedBothEnds(const Text& text) { return TrimLeft(TrimRight(text)); }

bool IsCapital(char byte) { return byte >= 'A' && byte <= 'Z'; }
bool IsSmall(char byte) { return byte >= 'a' && byte <= 'z'; }

/// Each word's first byte raised and its other bytes lowered: "MARY ANN"
/// gives "Mary Ann". Words are parted by blanks; CP437 letters stay.
Text CapitalisedWordByWord(const Text& name) {
  std::string bytes = LowerCase(name).bytes();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (at == 0 || bytes[at - 1] == ' ') bytes[at] = AsciiUpper(bytes[at]);
  }
  return Text(std::move(bytes));
}

/// A name line as its host wrote it, trimmed; a line of capitals alone or of
/// small letters alone (from hosts that store one case) is capitalised word
/// by word, since neither is how the name is written.
Text KeptName(const Text& name) {
  const Text trimmed = TrimmedBothEnds(name);
  const std::string_view bytes = trimmed.view();
  if (std::any_of(bytes.begin(), bytes.end(), IsCapital) &&
      std::any_of(bytes.begin(), bytes.end(), IsSmall)) {
    return trimmed;
  }
  return CapitalisedWordByWord(trimmed);
}

Text ShapedName(const Text& name, NameCase nameCase) {
  if (nameCase == NameCase::AsWritten) return KeptName(name);
  return TrimmedBothEnds(Capitalised(name));
}

// The poster of the drop file whose lines `nextLine(line)` gives one at a
// time (false: none left, and nothing is made). Twelve lines with no end
// test between them: a short drop file fails at the read that finds nothing.
template <typename NextLine>
std::optional<Text> PosterOfLines(NextLine&& nextLine, NameCase nameCase) {
  Text firstName;
  Text lastName;
  for (int number = 1; number <= kDropFileLinesRead; ++number) {
    Text line;
    if (!nextLine(line)) return std::nullopt;
    if (number == kFirstNameLine) firstName = BlankControlBytes(line);
    if (number == kLastNameLine) lastName = BlankControlBytes(line);
  }
  return PosterNameOf(firstName, lastName, nameCase);
}

}  // namespace

Text ReadPosterName(NameCase nameCase) {
  TextFile file = OpenInput(kDropFileName, LineEnds::CarriageReturnOrLineFeed);
  // ReadLine stops the run where nothing is left.
  const std::optional<Text> poster = PosterOfLines(
      [&](Text& line) {
        line = ReadLine(file);
        return true;
      },
      nameCase);
  CloseFile(file);
  return *poster;
}

std::optional<Text> PosterNameInDropFile(std::string bytes, NameCase nameCase) {
  TextFile file =
      TextFileOfBytes(std::move(bytes), LineEnds::CarriageReturnOrLineFeed, kDropFileName.bytes());
  return PosterOfLines(
      [&](Text& line) {
        std::string read;
        if (ReadLineWithin(file, Text::kMaxLength, read) != LineRead::Line) return false;
        line = Text(std::move(read));
        return true;
      },
      nameCase);
}

Text PosterNameOf(const Text& firstName, const Text& lastName, NameCase nameCase) {
  const Text first = ShapedName(firstName, nameCase);
  const Text last = ShapedName(lastName, nameCase);
  if (last.empty()) return first;
  // Kept names lose the blank an empty first name would leave in front.
  if (first.empty() && nameCase == NameCase::AsWritten) return last;
  return first + " " + last;
}

}  // namespace corvanto
