/*
 * Checks the rules for DOS names: comparing two names, telling a drive letter, matching wildcards
 * and picking the entry of a directory that a name means. The tests hand over plain strings and
 * lists, so no disk is involved. Letters are compared without regard to case, but only the ASCII
 * ones, and the comparison, the matcher and the entry search are each tried with CP437 bytes that
 * must stay different. The matcher is also given patterns that would keep a backtracking one busy
 * without end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DosNames.h"

namespace corvanto {
namespace {

// Setting bit 20h in every byte would be too simple a fold, since it would also make "[" equal to
// "{" and "@" equal to "`". The rows with 00h give their length, because a string built from the
// bare literal would end at that byte.
TEST(SameDosName, FoldsTheAsciiLettersAlone) {
  struct Case {
    std::string first, second;
    bool same;
  };
  const Case cases[] = {
      {"NEWS.ANS", "news.ans", true},
      {"News.Ans", "nEWS.aNS", true},
      {"", "", true},
      {"NEWS.ANS", "NEWS.AN", false},
      {"NEWS.ANS", "NEWS.ANS ", false},  // blanks count
      {"\x90LAN", "\x82LAN", false},     // CP437 letters are not folded
      {"[", "{", false},                 // 5Bh and 7Bh lie 20h apart but are no letters
      {"@", "`", false},
      {std::string("A\0B", 3), std::string("a\0b", 3), true},
      {std::string("A\0B", 3), "A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    EXPECT_EQ(c.same, SameDosName(c.first, c.second));
    // The comparison has to give the same answer with the names exchanged, also where one is the
    // start of the other.
    EXPECT_EQ(c.same, SameDosName(c.second, c.first));
  }
}

// "@" and "[" are the bytes just before A and just after Z, so they catch a range that is one too
// wide. Nothing need follow the colon, and names shorter than two bytes have no drive.
TEST(HasDriveLetter, TakesALetterAndAColonFirst) {
  struct Case {
    const char* name;
    bool drive;
  };
  const Case cases[] = {
      {"C:\\BBS", true}, {"c:NEWS", true}, {"Z:", true},        {"1:\\BBS", false},
      {"@:", false},     {"[:", false},    {"CC:\\", false},    {"C", false},
      {"", false},       {"\\C:", false},  {"NEWS.ANS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.drive, HasDriveLetter(c.name));
  }
}

// For "AAB" against "*AB" the star first takes nothing; A fits, but B meets the second A, so the
// star takes one A and the rest fits. In MISSISSIPPI the three stars of "M*SS*SS*PI" take "I", "I"
// and "IP"; a third SS finds no pair left. A backslash does not escape the star after it but is a
// plain byte, which "X.ANS" does not hold.
TEST(MatchesDosPattern, TakesOneByteForAQuestionMarkAndAnyRunForAStar) {
  struct Case {
    std::string name, pattern;
    bool matches;
  };
  const Case cases[] = {
      {"NEWS.ANS", "NEWS.ANS", true},
      {"news.ans", "NEWS.ANS", true},  // letters without regard to case
      {"NEWS.ANS", "news.a?s", true},
      {"NEWS.ANS", "NEWS.AN", false},  // the whole name, not a prefix
      {"NEWS.AN", "NEWS.ANS", false},
      {"NEWS.ANS", "?EWS.ANS", true},
      {"EWS.ANS", "?EWS.ANS", false},  // ? is exactly one byte, never none
      {"NEWS.ANS", "NEWS.???", true},
      {"NEWS.AN", "NEWS.???", false},
      {"NEWS.ANS", "*", true},
      {"", "*", true},
      {"", "", true},
      {"", "?", false},
      {"A", "", false},
      {"NEWS.ANS", "*.ANS", true},
      {".ANS", "*.ANS", true},  // a star takes the empty run too
      {"NEWS.ANS", "N*S", true},
      {"NEWS.ANS", "N*S*", true},
      {"NEWS.ANSX", "N*S", false},
      {"NEWS.ANS.0123456789ABCDEF.TMP", "NEWS.AN?.*.TMP", true},
      {"NEWS.ASC.0123456789ABCDEF.OLD", "NEWS.AN?.*.TMP", false},
      {"AAB", "*AB", true},  // the star has to give back what it took first
      {"ABAB", "*AB", true},
      {"ABABA", "*AB", false},
      {"MISSISSIPPI", "M*SS*SS*PI", true},
      {"MISSISSIPPI", "M*SS*SS*SS*", false},
      {"*.ANS", "*.ANS", true},  // a star in the name is a plain byte there
      {"X.ANS", "\\*.ANS", false},
      {"\x90LAN", "\x82LAN", false},
      {"\x90LAN", "?LAN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " against " + c.pattern);
    EXPECT_EQ(c.matches, MatchesDosPattern(c.name, c.pattern));
  }
}

TEST(MatchesDosPattern, FinishesOnPatternsThatWouldMakeABacktrackingMatcherExplode) {
  // A matcher that tries every split at every star takes exponential time
  // on these; the one pass gets through them at once, so the test ends.
  const std::string name(255, 'A');
  std::string stars;
  // The pattern asks for 5000 letters A and the name has 255, so no way of sharing out the letters
  // can succeed.
  for (int round = 0; round < 5000; ++round) stars += "*A";
  struct Case {
    const char* what;
    std::string name, pattern;
    bool matches;
  };
  const Case cases[] = {
      {"stars between the letters, one letter too many", std::string(60, 'A'),
       [] {
         std::string pattern;
         // 61 letters are asked of a name of 60, so a matcher that tries all splits would fail
         // only at the end of each one.
         for (int round = 0; round < 61; ++round) pattern += "*A";
         return pattern;
       }(),
       false},
      {"stars between the letters, a last letter that is not there", name, stars + "*B", false},
      {"stars between the letters, enough letters", name,
       [] {
         std::string pattern;
         // The 255 letters use up the name exactly, with each star before them taking nothing, and
         // the closing star takes the empty run.
         for (int round = 0; round < 255; ++round) pattern += "*A";
         return pattern + "*";
       }(),
       true},
      {"a pattern of 32767 stars", name, std::string(32767, '*'), true},
      {"32767 stars and a byte that is not there", name, std::string(32767, '*') + "B", false},
      {"a long run of question marks", name, std::string(255, '?'), true},
      {"one question mark too many", name, std::string(256, '?'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.matches, MatchesDosPattern(c.name, c.pattern));
  }
}

// An exact spelling wins wherever it stands in the list, so neither the first match in another
// case nor a second one may settle the search before all entries are seen. With two other cases
// and no exact one the answer is Several, and neither is chosen.
TEST(FindDosEntry, TakesTheExactSpellingFirstThenTheOnlyOtherCase) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::string part;
    DosEntryMatch match;
    std::string found;  // "" where none is found
  };
  const Case cases[] = {
      {"the exact spelling", {"OTHER", "NEWS.ANS"}, "NEWS.ANS", DosEntryMatch::One, "NEWS.ANS"},
      {"another case", {"OTHER", "news.Ans"}, "NEWS.ANS", DosEntryMatch::One, "news.Ans"},
      {"the exact one beside other cases",
       {"news.ans", "NEWS.ANS", "News.Ans"},
       "NEWS.ANS",
       DosEntryMatch::One,
       "NEWS.ANS"},
      {"the exact one after the others",
       {"news.ans", "News.Ans", "NEWS.ANS"},
       "NEWS.ANS",
       DosEntryMatch::One,
       "NEWS.ANS"},
      {"two other cases and no exact one",
       {"news.ans", "News.Ans"},
       "NEWS.ANS",
       DosEntryMatch::Several,
       ""},
      {"no entry of that name", {"NEWS.ASC", "NEWS.AN"}, "NEWS.ANS", DosEntryMatch::None, ""},
      {"an empty directory", {}, "NEWS.ANS", DosEntryMatch::None, ""},
      {"a wildcard is no pattern here", {"NEWS.ANS"}, "NEWS.A?S", DosEntryMatch::None, ""},
      {"CP437 letters are not folded", {"\x90LAN"}, "\x82LAN", DosEntryMatch::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts empty, so the rows for None and Several show that no name is left in it.
    std::string found;
    EXPECT_EQ(c.match, FindDosEntry(c.entries, c.part, found));
    EXPECT_EQ(c.found, found);
  }
}

}  // namespace
}  // namespace corvanto
