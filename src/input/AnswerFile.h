#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "textio/Text.h"

namespace corvanto {

/// The questionnaire's answer file, in the current directory.
inline const Text kAnswerFileName = "CORVANTO.ASW";

/// The new article's lines as the answer file gives them.
struct EntryLines {
  std::vector<Text> lines;  // [0] the subject, then the body; empty lines at the end too
  int count = 0;            // how many of them belong to the article
  std::uint64_t key = 0;    // AnswerKey of the current directory and the file
};

/// The key of a waiting answer: the 64-bit FNV-1a hash of `directory` (the
/// absolute name of the directory it is read in), a 00h, and the answer
/// file's bytes as read. Fixed for good: commit markers hold it.
std::uint64_t AnswerKey(std::string_view directory, std::string_view bytes);

/// Reads the new article from the answer file: the first 100 lines kept
/// (later ones read and ignored), a lone LF ending a line too, each byte
/// below 20h made a blank, the empty lines at the end dropped; its key is
/// taken as it is read. A file of empty lines only gives a
/// count of 0: no article. Deletes nothing: the run removes the file once the bulletins are
/// committed.
EntryLines ReadAnswerFile();

}  // namespace corvanto
