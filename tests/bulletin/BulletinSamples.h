#pragma once

// The bulletins of the worked example, written out from their line tables:
// subject Hello, body World, posted by John Smith on 01-02-1993, default
// colours and switches, no previous bulletin.

#include <string>
#include <vector>

#include "bulletin/BulletinCommit.h"
#include "door/DoorState.h"
#include "door/NewBulletin.h"
#include "doorline/RunSettings.h"

namespace corvanto {

/// A run's state with a new article, under the settings that `tail` builds
/// (the door's defaults for "").
inline DoorState SampleRun(const std::string& tail, const std::string& subject,
                           const std::vector<std::string>& body,
                           const std::string& poster = "John Smith") {
  DoorState state;
  state.settings = BuildRunSettings(tail);
  state.subjectText = subject;
  state.entry.lines.push_back(subject);
  for (const std::string& line : body) state.entry.lines.push_back(line);
  state.entry.count = static_cast<int>(state.entry.lines.size());
  state.posterName = poster;
  return state;
}

/// Writes and commits the new bulletins of `state`, as a full run does.
inline void WriteBulletins(const DoorState& state, bool ansi = true, bool ascii = true) {
  BulletinCommit commit(NamesOf(state.settings.textfilesDir, state.settings.filePrefix));
  if (ansi) WriteNewBulletin(commit, Bulletin::Ansi, state);
  if (ascii) WriteNewBulletin(commit, Bulletin::Ascii, state);
  commit.Commit();
}

/// n blanks; none for n of 0 or less.
inline std::string Sp(int n) { return std::string(n > 0 ? n : 0, ' '); }
/// n bytes C4h (─); none for n of 0 or less.
inline std::string Dash(int n) { return std::string(n > 0 ? n : 0, '\xC4'); }

inline const std::string kEsc = "\x1B";

inline std::vector<std::string> AnsiWorkedExample() {
  const std::string& e = kEsc;
  return {
      "\x0C" + e + "[1;32mCorvanto by Marbelthorn" + Sp(23) + "Press [S] to Stop or [P] to Pause",
      "",
      Sp(15) + e + "[1;" + "44" + ";" + "33" + "m\xDA\xC4\xC4" + Dash(5) + "\xC4\xC4\xBF" + e +
          "[0m",
      Sp(5) + e + "[1;" + "44" + ";" + "33" + "m\xDA" + Dash(9) + "\xB4  " + e + "[" + "37" + "m" +
          "Hello" + e + "[" + "33" + "m  \xC3" + Dash(47) + "\xBF" + e + "[0m",
      Sp(5) + e + "[1;" + "44" + ";" + "33" + "m\xB3" + Sp(9) + "\xC0\xC4\xC4" + Dash(5) +
          "\xC4\xC4\xD9" + Sp(47) + "\xB3" + e + "[0m",
      Sp(5) + e + "[1;" + "44" + ";" + "33" + "m\xB3 " + e + "[" + "36" + "m" + "World" + Sp(61) +
          e + "[" + "33" + "m\xB3" + e + "[0m",
      Sp(5) + e + "[1;" + "44" + ";" + "33" + "m\xB3" + Sp(67) + "\xB3" + e + "[0m",
      Sp(5) + e + "[1;" + "44" + ";" + "33" + "m\xB3 " + e + "[" + "37" + "m" + "Posted by " +
          "John Smith" + " on " + "01-02-1993" + Sp(32) + e + "[" + "33" + "m\xB3" + e + "[0m",
      Sp(5) + e + "[1;" + "44" + ";" + "33" + "m\xC0" + Dash(67) + "\xD9" + e + "[0;1;37m",
      "",
      e + "[35mPress [Enter] to Continue: " + e + "[37m" + "\x01",
  };
}

inline std::vector<std::string> AsciiWorkedExample() {
  return {
      "\x0C"
      "Corvanto by Marbelthorn" +
          Sp(23) + "Press [S] to Stop or [P] to Pause",
      "",
      Sp(15) + "\xDA\xC4\xC4" + Dash(5) + "\xC4\xC4\xBF",
      Sp(5) + "\xDA" + Dash(9) + "\xB4  " + "Hello" + "  \xC3" + Dash(47) + "\xBF",
      Sp(5) + "\xB3" + Sp(9) + "\xC0\xC4\xC4" + Dash(5) + "\xC4\xC4\xD9" + Sp(47) + "\xB3",
      Sp(5) + "\xB3 " + "World" + Sp(61) + "\xB3",
      Sp(5) + "\xB3" + Sp(67) + "\xB3",
      Sp(5) + "\xB3 " + "Posted by " + "John Smith" + " on " + "01-02-1993" + Sp(32) + "\xB3",
      Sp(5) + "\xC0" + Dash(67) + "\xD9",
      "",
      "Press [Enter] to Continue: \x01",
  };
}

}  // namespace corvanto
