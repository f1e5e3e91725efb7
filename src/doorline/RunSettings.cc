#include "doorline/RunSettings.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "bulletin/BulletinNames.h"
#include "doorline/CommandLine.h"
#include "doorline/NumberText.h"
#include "textio/StopRun.h"

namespace corvanto {
namespace {

constexpr float kDefaultRetainCount = 5;

bool Holds(const Text& tail, const Text& piece) { return FindText(tail, piece) > 0; }

// The tail with each /TXTFILES( value, from its "(" to its ")" or the end,
// made blanks: a directory such as /SRV/BBS/ANSIS/ holds the text of a
// switch that it does not mean.
Text WithoutTextfilesValues(const Text& tail) {
  const std::string_view opening = kTextfilesSwitch;
  std::string bytes = tail.bytes();
  for (std::size_t at = bytes.find(opening); at != std::string::npos;
       at = bytes.find(opening, at)) {
    at += opening.size();
    const std::size_t close = std::min(bytes.find(')', at), bytes.size());
    for (; at < close; ++at) bytes[at] = ' ';
  }
  return Text(std::move(bytes));
}

// A switch of the door's own, which no old host's command line holds: a run
// that posts an article saved earlier gives it the date it was saved on.
// False for a value that is not MM-DD-YYYY.
bool ReadPostedDate(const Text& tail, Text& postedDate) {
  const Text value = FindSwitchValue(tail, kDatedSwitch, Text());
  if (FindText(tail, kDatedSwitch) == 0) return true;
  const std::string_view date = value.view();
  bool valid = date.size() == 10 && date[2] == '-' && date[5] == '-';
  for (std::size_t at = 0; valid && at < date.size(); ++at) {
    valid = at == 2 || at == 5 || (date[at] >= '0' && date[at] <= '9');
  }
  if (valid) postedDate = value;
  return valid;
}

SettingsFault FaultOf(NumberFault fault) {
  return fault == NumberFault::Overflow       ? SettingsFault::Overflow
         : fault == NumberFault::TypeMismatch ? SettingsFault::TypeMismatch
                                              : SettingsFault::None;
}

// The colour parameter of MakeColourCode into `code`, or why the number
// cannot be read.
SettingsFault ReadColourCode(const Text& colourNumber, int base, Text& code) {
  float number = 0;
  if (const NumberFault fault = ReadNumber(colourNumber, number); fault != NumberFault::None) {
    return FaultOf(fault);
  }
  code = TrimLeft(NumberToText(number + static_cast<float>(base)));
  return SettingsFault::None;
}

// The simple switches of `tail`, in a fixed order: with both /ANSI and
// /ASCII the later one wins, and /ENTERALL sets the prompt whatever
// /NOABORT did.
void ApplySimpleSwitches(const Text& tail, RunSettings& settings) {
  if (Holds(tail, "/NOABORT")) {
    settings.noAbortCode = ByteText(0x02);
    settings.abortPrompt = Text();
  }
  if (Holds(tail, "/NOPOST")) settings.noPost = true;
  if (Holds(tail, "/NOENTER")) settings.noEnter = true;
  if (Holds(tail, "/ANSI")) {
    settings.writeAnsi = true;
    settings.writeAscii = false;
  }
  if (Holds(tail, "/ASCII")) {
    settings.writeAnsi = false;
    settings.writeAscii = true;
  }
  if (Holds(tail, "/ENTERALL")) {
    settings.enterAll = true;
    settings.noEnter = true;
    settings.abortPrompt = Spaces(3) + "Press [Enter] after each entry";
    settings.entryPause = Text("<\xD9\x01\x08 \x08\x08 \x08");
  }
  if (Holds(tail, kNoKillSwitch)) settings.noKill = true;
  // The door's own switch, on no old host's command line.
  if (Holds(tail, kKeepCaseSwitch)) settings.keepNameCase = true;
}

// The textfiles directory and the file prefix that `tail` gives `settings`.
void ApplyBoardPlace(const Text& tail, RunSettings& settings) {
  settings.filePrefix = FilePrefix(FindSwitchValue(tail, kAlternateSwitch, settings.filePrefix));
  settings.textfilesDir =
      TextfilesDirectory(FindSwitchValue(tail, kTextfilesSwitch, settings.textfilesDir));
}

}  // namespace

std::string BoardDirectoryOf(const Text& tail) {
  RunSettings settings;
  ApplyBoardPlace(tail, settings);
  return WhereOf(DirectoryPart(NamesOf(settings.textfilesDir, settings.filePrefix).stem.view()));
}

RunSettings BuildRunSettings(const Text& tail) {
  RunSettings settings;
  switch (ReadRunSettings(tail, settings)) {
    case SettingsFault::None:
      break;
    case SettingsFault::Overflow:
      StopRun("Overflow", StopPlace::ReadNumber);
    case SettingsFault::TypeMismatch:
      StopRun("Type mismatch", StopPlace::NumberType);
    case SettingsFault::IllegalDate:
      StopRun("Illegal function call", StopPlace::ReadNumber);
  }
  return settings;
}

SettingsFault ReadRunSettings(const Text& tail, RunSettings& settings) {
  settings = RunSettings{};
  ApplySimpleSwitches(WithoutTextfilesValues(tail), settings);

  ApplyBoardPlace(tail, settings);
  settings.subjectColor = FindSwitchValue(tail, "/SUBJECT(", settings.subjectColor);
  settings.foregroundColor = FindSwitchValue(tail, "/FOREGROUND(", settings.foregroundColor);
  settings.backgroundColor = FindSwitchValue(tail, "/BACKGROUND(", settings.backgroundColor);
  settings.borderColor = FindSwitchValue(tail, "/BORDER(", settings.borderColor);

  if (!ReadPostedDate(tail, settings.postedDate)) return SettingsFault::IllegalDate;

  // Read in this order, so that the first number that cannot be read is
  // the one the run stops at.
  for (const auto& [colour, base] :
       {std::pair{&settings.borderColor, 30}, std::pair{&settings.foregroundColor, 30},
        std::pair{&settings.backgroundColor, 40}, std::pair{&settings.subjectColor, 30}}) {
    if (const SettingsFault fault = ReadColourCode(*colour, base, *colour);
        fault != SettingsFault::None) {
      return fault;
    }
  }

  // A tail that does not begin with a number reads as 0, the default.
  float count = 0;
  if (const NumberFault fault = ReadNumber(tail, count); fault != NumberFault::None) {
    return FaultOf(fault);
  }
  settings.retainCount = count == 0 ? kDefaultRetainCount : count;
  return SettingsFault::None;
}

Text FindSwitchValue(const Text& tail, const Text& switchText, const Text& currentValue) {
  // Every match counts, so the last one wins; a value runs to its first ")"
  // or, without one, to the end of the tail.
  const std::string_view bytes = tail.view();
  std::string_view value;
  bool found = false;
  for (std::size_t at = bytes.find(switchText.view()); at != std::string_view::npos;
       at = bytes.find(switchText.view(), at + 1)) {
    value = bytes.substr(at + switchText.size());
    value = value.substr(0, value.find(')'));
    found = true;
  }
  return found ? Text(value) : currentValue;
}

Text MakeColourCode(const Text& colourNumber, int base) {
  Text code;
  if (ReadColourCode(colourNumber, base, code) != SettingsFault::None) {
    (void)TextToNumber(colourNumber);  // stops the run, as the reader would
  }
  return code;
}

bool HelpRequested(const Text& tail) { return Holds(tail, "HELP") || Holds(tail, "?"); }

}  // namespace corvanto
