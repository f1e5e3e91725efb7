#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// The longest the sysop's word command may run before it is ended.
inline constexpr int kSysopWordLimitSeconds = 60;

/// What the sysop's word command is told of one article, each in its
/// environment: CORVANTO_POSTER (the poster as the door posts it),
/// CORVANTO_SUBJECT, CORVANTO_ENTRY (the waiting room's entry),
/// CORVANTO_STATE (posted, awaiting-approval, waiting or set-aside),
/// CORVANTO_SAVED (YYYY-MM-DD HH:MM:SS, local time) and CORVANTO_ROOM (the
/// waiting room, as this system names it). Poster and subject are given in
/// UTF-8, each control byte as "?".
struct ArticleWord {
  std::string poster;   // CP437, as the entry holds it
  std::string subject;  // CP437
  std::string entry;
  std::string state;
  std::string saved;
  std::string room;
};

/// The words of a `notify` setting, or why there are none.
struct SysopWordReading {
  std::vector<std::string> words;
  std::string problem;  // empty: the words serve
};

/// The words of the `notify` setting `setting`: split at blanks and tabs, a
/// stretch in double quotes kept whole with its blanks (the quotes left
/// out); nothing else is read into it (no variable, no wildcard, no escape,
/// no shell). A problem, and no words, for no word, a quote left open or a
/// program not named by its full path.
SysopWordReading SysopWordCommand(const std::string& setting);

/// Starts `command` for `word` as StartDetachedProgram does, without waiting
/// for it: one log line when it is started; one when it cannot be started,
/// ends with another status than 0, or runs past kSysopWordLimitSeconds.
void TellSysop(const std::vector<std::string>& command, const ArticleWord& word);

}  // namespace corvanto
