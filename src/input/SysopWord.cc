/*
 * Splits the sysop's notify setting into a program and its arguments, and starts that program for
 * an article. The article's details travel in the environment alone; the command's words are
 * passed on just as the setting gave them. TellSysop uses the first word unchecked, so it needs a
 * list that SysopWordCommand returned without a problem.
 */
#include "input/SysopWord.h"

#include "platform/ChildProgram.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

// A caller's text as the command reads it: UTF-8, control bytes as "?".
std::string ShownValue(const std::string& cp437) {
  // The log's form stands in quotes; the first and last byte are cut off, so it must be at least
  // two bytes long.
  const std::string quoted = CallerTextForLog(cp437);
  return quoted.substr(1, quoted.size() - 2);
}

// A full path on this system or on Windows: "/...", "\\...", "X:\..." or "X:/...".
bool IsFullPath(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // More than two bytes are required so that name[2] can be read: `C:` and `C:x` both fail, `C:/x`
  // passes.
  const bool drive =
      name.size() > 2 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

std::string EndWords(int status) {
  if (status == kDetachedNotStarted) return "could not be started";
  if (status == kDetachedStoppedAtLimit) {
    return "ran longer than " + std::to_string(kSysopWordLimitSeconds) + " seconds and was ended";
  }
  return "ended with status " + std::to_string(status);
}

}  // namespace

SysopWordReading SysopWordCommand(const std::string& setting) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char byte : setting) {
    if (byte == '"') {
      quoted = !quoted;
      // A quote alone begins a word, so `""` yields an empty argument, and `"x y"z` joins into the
      // one word `x yz`.
      inWord = true;
    } else if (!quoted && (byte == ' ' || byte == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += byte;
      inWord = true;
    }
  }
  // The last word has no blank after it to push it.
  if (inWord) words.push_back(word);
  if (quoted) return {{}, "notify holds a double quote that is not closed"};
  if (words.empty()) return {{}, "notify names no program"};
  if (!IsFullPath(words[0])) {
    return {{}, "notify names its program " + words[0] + " without its full path"};
  }
  return {words, {}};
}

void TellSysop(const std::vector<std::string>& command, const ArticleWord& word) {
  // Only poster and subject are converted from CP437; the other values go in as they are.
  const std::vector<std::string> environment = {
      "CORVANTO_POSTER=" + ShownValue(word.poster),
      "CORVANTO_SUBJECT=" + ShownValue(word.subject),
      "CORVANTO_ENTRY=" + word.entry,
      "CORVANTO_STATE=" + word.state,
      "CORVANTO_SAVED=" + word.saved,
      "CORVANTO_ROOM=" + word.room,
  };
  const std::string which = "the notify command " + command[0] + " for " + word.entry;
  const bool started =
      StartDetachedProgram(command, environment, kSysopWordLimitSeconds,
                           [which](int status) { LogLine(which + " " + EndWords(status)); });
  LogLine(started ? "started " + which + " (" + word.state + ")" : which + " could not be started");
}

}  // namespace corvanto
