// The run settings of any command tail: every promise of the settings holds,
// each flag is set by its switch alone, and values come from the tail.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "doorline/NumberText.h"
#include "doorline/RunSettings.h"

namespace corvanto {
namespace {

const std::string kDefaultPrompt = "Press [S] to Stop or [P] to Pause";
const std::string kEnterPrompt = "   Press [Enter] after each entry";
const std::string kEntryPause = "<\xD9\x01\x08 \x08\x08 \x08";

// The search is case-sensitive, and an empty piece is found in every tail.
bool Holds(const std::string& tail, const std::string& piece) {
  return tail.find(piece) != std::string::npos;
}

// Where the simple switches are looked for: the tail with each /TXTFILES(
// value, to its ")" or the end, out of the way (a directory's name holds
// switch texts it does not mean).
std::string OutsideTextfilesValues(std::string tail) {
  const std::string opening = "/TXTFILES(";
  // Blanking keeps the tail's length: /TXTFILES(A/NOKILL) keeps its parentheses around eight
  // spaces, so the /NOKILL inside is not taken for a switch. A value with no closing parenthesis
  // is blanked to the end. The next search starts where the last value stopped.
  for (std::size_t at = tail.find(opening); at != std::string::npos; at = tail.find(opening, at)) {
    for (at += opening.size(); at < tail.size() && tail[at] != ')'; ++at) tail[at] = ' ';
  }
  return tail;
}

// A value switch's field: its initial value, or a piece of the tail that
// holds no ")" and follows the switch's text somewhere.
bool FromTail(const std::string& tail, const std::string& switchText, const std::string& value) {
  // An empty value passes as soon as the switch text is present, because the other two tests then
  // hold for any tail.
  return Holds(tail, switchText) && value.find(')') == std::string::npos && Holds(tail, value);
}

// A colour code: what the formatter writes, without its sign position.
bool IsColourCode(const std::string& code) {
  // Only the characters are tested, not the form of the number: 1E+10 passes, while +5 and E5 fail
  // on their first character.
  return !code.empty() && code.find_first_not_of("0123456789.E+-") == std::string::npos &&
         code[0] != '+' && code[0] != 'E';
}

// Works out from the tail, by substring searches, what BuildRunSettings may give, and aborts at
// the first difference.
void CheckSettings(const std::string& tail) {
  std::string stop;
  bool help = false;
  FUZZ_CHECK(!Stopped([&] { help = HelpRequested(tail); }, stop), "the help test stopped", tail);
  FUZZ_CHECK(help == (Holds(tail, "HELP") || Holds(tail, "?")), "help is not told right", tail);

  RunSettings settings;
  // A stop is a valid outcome when its message is one of these, but `settings` was then never
  // assigned, so there is nothing more to compare.
  if (Stopped([&] { settings = BuildRunSettings(tail); }, stop)) {
    FUZZ_CHECK(stop == "Overflow" || stop == "Type mismatch" ||
                   (stop == "Illegal function call" && Holds(tail, "/DATED(")),
               "the settings stopped with " + stop, tail);
    return;
  }

  const std::string outside = OutsideTextfilesValues(tail);
  FUZZ_CHECK(settings.writeAnsi || settings.writeAscii, "no bulletin is written", tail);
  FUZZ_CHECK(settings.writeAnsi == !Holds(outside, "/ASCII"), "writeAnsi is wrong", tail);
  // With both switches ASCII wins: writeAnsi is false and writeAscii true. /ANSI alone gives the
  // reverse, and with neither switch both are true.
  FUZZ_CHECK(settings.writeAscii == (Holds(outside, "/ASCII") || !Holds(outside, "/ANSI")),
             "writeAscii is wrong", tail);
  FUZZ_CHECK(settings.noKill == Holds(outside, "/NOKILL"), "noKill is wrong", tail);
  FUZZ_CHECK(settings.noPost == Holds(outside, "/NOPOST"), "noPost is wrong", tail);
  FUZZ_CHECK(settings.enterAll == Holds(outside, "/ENTERALL"), "enterAll is wrong", tail);
  FUZZ_CHECK(settings.noEnter == (Holds(outside, "/NOENTER") || settings.enterAll),
             "noEnter is wrong", tail);

  const std::string& prompt = settings.abortPrompt.bytes();
  FUZZ_CHECK(prompt == kDefaultPrompt || prompt.empty() || prompt == kEnterPrompt,
             "abortPrompt is none of its three values", tail);
  // /ENTERALL outranks /NOABORT here. With both in the tail the prompt is kEnterPrompt, while
  // noAbortCode below still follows /NOABORT.
  FUZZ_CHECK(prompt == (settings.enterAll            ? kEnterPrompt
                        : Holds(outside, "/NOABORT") ? std::string()
                                                     : kDefaultPrompt),
             "abortPrompt does not follow its switches", tail);
  FUZZ_CHECK(settings.noAbortCode.bytes() == (Holds(outside, "/NOABORT") ? "\x02" : ""),
             "noAbortCode is wrong", tail);
  FUZZ_CHECK(settings.entryPause.bytes() == (settings.enterAll ? kEntryPause : ""),
             "entryPause is wrong", tail);
  FUZZ_CHECK(settings.enterAllCode.empty(), "enterAllCode is set before the writers", tail);

  const std::string& prefix = settings.filePrefix.bytes();
  // The test for empty comes first because front and back need at least one character.
  FUZZ_CHECK(prefix.empty() || (prefix.front() != ' ' && prefix.back() != ' '),
             "filePrefix has a blank at an end", tail);
  FUZZ_CHECK(prefix == "NEWS" || FromTail(tail, "/ALTERNATE(", prefix),
             "filePrefix does not come from the tail", tail);

  const std::string& directory = settings.textfilesDir.bytes();
  FUZZ_CHECK(!directory.empty() && directory.back() == '\\', "textfilesDir does not end in \\",
             tail);
  // The second search allows for a backslash added at the end: C:\TXT in the tail may become
  // C:\TXT\, which the tail need not hold. The check above has ruled out an empty directory, so
  // size() - 1 cannot wrap.
  FUZZ_CHECK(directory == ".\\" || FromTail(tail, "/TXTFILES(", directory) ||
                 FromTail(tail, "/TXTFILES(", directory.substr(0, directory.size() - 1)),
             "textfilesDir does not come from the tail", tail);
  for (const std::string* text : {&prefix, &directory}) {
    FUZZ_CHECK(text->find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos,
               "a file name setting holds a lower-case letter", tail);
  }

  for (const Text* code : {&settings.foregroundColor, &settings.backgroundColor,
                           &settings.subjectColor, &settings.borderColor}) {
    FUZZ_CHECK(IsColourCode(code->bytes()), "a colour code is \"" + code->bytes() + "\"", tail);
  }

  float leading = 0;
  FUZZ_CHECK(!Stopped([&] { leading = TextToNumber(tail); }, stop),
             "the leading number stops the reader after the settings took it", tail);
  // A tail that reads as 0 must give 5, so a retainCount of 0 never passes.
  FUZZ_CHECK(settings.retainCount == (leading == 0 ? 5.0f : leading), "retainCount is wrong", tail);
}

}  // namespace
}  // namespace corvanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The raw bytes first go through the program's own argument reading, so the checks see the tail
  // as the door would; bytes from the first NUL on are lost.
  corvanto::CheckSettings(
      corvanto::TailOfOneArgument(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
