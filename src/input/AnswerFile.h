#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/Text.h"

namespace corvanto {

/// The questionnaire's answer file, in the current directory.
inline const Text kAnswerFileName = "CORVANTO.ASW";

/// The new article's lines as the answer file gives them.
struct EntryLines {
  std::vector<Text> lines;      // [0] the subject, then the body; empty lines at the end too
  int count = 0;                // how many of them belong to the article
  std::uint64_t key = 0;        // the answer's key (AnswerKey)
  std::uint64_t formerKey = 0;  // the key earlier versions gave it (their markers count); or key
  std::string entryName;        // the waiting entry the file is read in, or empty
};

/// The key of a waiting answer: the 64-bit FNV-1a hash of `place`, a 00h,
/// and the answer file's bytes as read. Read in a waiting room's entry,
/// `place` is the entry's own name, which travels with the board, so every
/// machine that reaches the entry (by whatever path) gives the same key and
/// two entries of the same words two keys; anywhere else it is the absolute
/// name of the directory it is read in, which earlier versions used in
/// entries too. Fixed for good: commit markers hold it.
std::uint64_t AnswerKey(std::string_view place, std::string_view bytes);

/// The name of the waiting entry that the current directory is (its last
/// part has an entry's name and WAITING.INF stands in it), or empty.
std::string WaitingEntryHere();

/// Reads the new article from the answer file: the first 100 lines kept
/// (later ones read and ignored), a lone LF ending a line too, each byte
/// below 20h made a blank, the empty lines at the end dropped; its key is
/// taken as it is read. A file of empty lines only gives a
/// count of 0: no article. Deletes nothing: the run removes the file once the bulletins are
/// committed.
EntryLines ReadAnswerFile();

}  // namespace corvanto
