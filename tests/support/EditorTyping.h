#pragma once

// Typing into the caller's editor without a terminal: what it stored and
// what it showed.

#include <string>
#include <vector>

#include "post/ArticleEditor.h"

namespace corvanto {

struct Typed {
  EditorOutcome outcome;
  std::string answerFile;
  std::string screen;
};

inline Typed TypeInto(const std::string& keys) {
  ArticleEditor editor;
  std::string screen = editor.Start();
  for (const char key : keys) screen += editor.Take(key);
  return {editor.outcome(), editor.AnswerFile(), screen};
}

// The answer file that holds `lines`, each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

}  // namespace corvanto
