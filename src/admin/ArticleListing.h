#pragma once

#include <functional>
#include <string>

#include "admin/AdminBoard.h"

namespace corvanto {

/// Writes the board's articles as `list` shows them, newest first, one row
/// each, reading them as it goes; the layout's problems follow on standard
/// error as warnings.
void PrintArticleTable(const Board& board);

/// The same as one JSON object for scripts, the problems in it.
void PrintArticleJson(const Board& board);

/// Hands every problem of the board's layout to `report`, as sentences that
/// name the bulletin: each bulletin's own, then those of its articles that
/// are not one box, reading the bulletin only where its map has such.
void ReportLayoutProblems(const Board& board,
                          const std::function<void(const std::string& problem)>& report);

/// True when ReportLayoutProblems would report something.
bool HasLayoutProblems(const Board& board);

/// Where the board holds the article of `entry`: "both", "ANSI" or "ASCII".
const char* WhereHeld(const IndexEntry& entry);

}  // namespace corvanto
