#pragma once

#include <vector>

#include "textio/Text.h"

namespace corvanto {

/// The questionnaire's answer file, in the current directory.
inline const Text kAnswerFileName = "CORVANTO.ASW";

/// The new article's lines as the answer file gives them.
struct EntryLines {
  std::vector<Text> lines;  // [0] the subject, then the body; empty lines at the end too
  int count = 0;            // how many of them belong to the article
};

/// Reads the new article from the answer file: the first 100 lines kept
/// (later ones read and ignored), a lone LF ending a line too, each byte
/// below 20h made a blank, the empty lines at the end dropped. A file of empty lines only gives a
/// count of 0: no article. Deletes nothing: the run removes the file once the bulletins are
/// committed.
EntryLines ReadAnswerFile();

}  // namespace corvanto
