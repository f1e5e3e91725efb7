#pragma once

#include "bulletin/BulletinNames.h"
#include "textio/Text.h"

namespace corvanto {

/// What the command line sets; built once at the start of the run, then only
/// read (the door run fills enterAllCode just before the writers).
struct RunSettings {
  bool writeAnsi = true;
  bool writeAscii = true;
  bool noKill = false;
  bool noPost = false;
  bool noEnter = false;
  bool enterAll = false;
  bool keepNameCase = false;  // /KEEPCASE: the poster's name as the host wrote it
  Text abortPrompt = "Press [S] to Stop or [P] to Pause";
  Text noAbortCode;   // 02h with /NOABORT
  Text enterAllCode;  // 05h once the door run reaches the writers with /ENTERALL
  Text entryPause;    // the nine bytes after the new article's bottom border
  Text filePrefix = kDefaultFilePrefix;
  Text textfilesDir = ".\\";
  Text foregroundColor = "6";  // ANSI parameters once built: 36, 44, 37, 33
  Text backgroundColor = "4";
  Text subjectColor = "7";
  Text borderColor = "3";
  float retainCount = 5;
  Text postedDate;  // /DATED(MM-DD-YYYY): the article's date; empty: today's
};

/// The settings of `tail` (the upper-cased command tail). Stops the run with
/// "Overflow" or "Type mismatch" on a number the reader cannot take, and
/// with "Illegal function call" on a /DATED( value that is not MM-DD-YYYY.
RunSettings BuildRunSettings(const Text& tail);

/// The directory of the board that `tail` (the upper-cased command tail)
/// names: where its bulletins stand, the textfiles directory with the
/// directory part of the prefix (".\\" for the current one), as
/// BuildRunSettings takes them. Never stops the run.
std::string BoardDirectoryOf(const Text& tail);

/// Why BuildRunSettings would stop the run.
enum class SettingsFault { None, Overflow, TypeMismatch, IllegalDate };
/// The settings of `tail` as BuildRunSettings makes them, into `settings`;
/// where it would stop the run, gives the reason instead (the first it
/// meets, as the run would), `settings` then only partly made.
SettingsFault ReadRunSettings(const Text& tail, RunSettings& settings);

/// The value of the last `switchText(` ... `)` in `tail`, cut before its first
/// ")" (the rest of the tail when there is none); `currentValue` when the
/// switch does not occur.
Text FindSwitchValue(const Text& tail, const Text& switchText, const Text& currentValue);

/// The ANSI colour parameter for a colour number given as text: the number
/// plus `base` (30 or 40) as decimal text, with no range test.
Text MakeColourCode(const Text& colourNumber, int base);

/// True when "HELP" or "?" stands anywhere in `tail`, inside values too.
bool HelpRequested(const Text& tail);

}  // namespace corvanto
