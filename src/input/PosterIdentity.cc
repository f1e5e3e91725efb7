#include "input/PosterIdentity.h"

#include "input/CallerText.h"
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

}  // namespace

Text ReadPosterName() {
  TextFile file = OpenInput(kDropFileName, LineEnds::CarriageReturnOrLineFeed);
  Text firstName;
  Text lastName;
  // Twelve lines with no end test between them: a short drop file stops the
  // run at the read that finds nothing left.
  for (int number = 1; number <= kDropFileLinesRead; ++number) {
    Text line = ReadLine(file);
    if (number == kFirstNameLine) firstName = BlankControlBytes(line);
    if (number == kLastNameLine) lastName = BlankControlBytes(line);
  }
  CloseFile(file);
  return PosterNameOf(firstName, lastName);
}

Text PosterNameOf(const Text& firstName, const Text& lastName) {
  const Text first = TrimmedBothEnds(Capitalised(firstName));
  const Text last = TrimmedBothEnds(Capitalised(lastName));
  if (last.empty()) return first;
  return first + " " + last;
}

}  // namespace corvanto
