/*
 * Pins down the behaviour of the byte-string type Text and the free functions around it, mostly at
 * their limits. Calls that must be refused run as lambdas inside StopMessageOf, whose result is
 * compared with the expected message, or with "" where no stop is expected. Ordinary results are
 * compared as whole Text values. Only the date test changes state outside itself, through
 * UseFixedDate.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "support/StopCapture.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

TEST(Text, EqualOnlyWithTheSameLengthAndBytes) {
  EXPECT_EQ(Text("A"), Text("A"));
  EXPECT_NE(Text("A "), Text("A"));
  EXPECT_NE(Text("a"), Text("A"));
  // The explicit length 2 keeps the zero byte and the B after it; read as a C string, this literal
  // would end at once.
  EXPECT_EQ(Text(std::string("\0B", 2)), Text("\0B", 2));
  EXPECT_NE(Text(""), Text(std::string("\0", 1)));
}

TEST(Text, StopsPastTheLongestText) {
  const Text longest(std::string(Text::kMaxLength, 'x'));
  // 32766 + 1 = 32767 bytes must still be accepted; the next two checks go one byte past
  // kMaxLength, by joining and by construction.
  EXPECT_EQ("", StopMessageOf([&] { (void)(LeftPart(longest, 32766) + Text("y")); }));
  EXPECT_EQ("Illegal function call", StopMessageOf([&] { (void)(longest + Text("y")); }));
  EXPECT_EQ("Illegal function call",
            StopMessageOf([&] { (void)Text(std::string(Text::kMaxLength + 1, 'x')); }));
}

TEST(TextOperations, CutAtTheirLimits) {
  struct Case {
    const char* what;
    Text result;
    Text expected;
  };
  const Text abc = "ABC";
  // Positions count from 1, so MidPart 2,1 of "ABC" is "B" and start 4 gives an empty text, not a
  // stop. The case rows use the neighbours of the letter ranges ({, @, [) and bytes above 7Fh,
  // which must stay unchanged.
  const Case cases[] = {
      {"LeftPart 0", LeftPart(abc, 0), ""},
      {"LeftPart 2", LeftPart(abc, 2), "AB"},
      {"LeftPart past the end", LeftPart(abc, 9), "ABC"},
      {"LeftPart of empty, 1", LeftPart("", 1), ""},
      {"MidPart 2,1", MidPart(abc, 2, 1), "B"},
      {"MidPart past the end", MidPart(abc, 4, 1), ""},
      {"MidPart cut at the end", MidPart(abc, 2, 9), "BC"},
      {"MidPart count 0", MidPart(abc, 1, 0), ""},
      {"Spaces 0", Spaces(0), ""},
      {"Spaces -1", Spaces(-1), ""},
      {"Spaces 3", Spaces(3), "   "},
      {"RepeatByte", RepeatByte(2, 0xC4), "\xC4\xC4"},
      {"ByteText 0", ByteText(0), Text("\0", 1)},
      {"ByteText 255", ByteText(255), "\xFF"},
      {"UpperCase", UpperCase("az AZ {}\x82"), "AZ AZ {}\x82"},
      {"LowerCase", LowerCase("AZ az @[\x90"), "az az @[\x90"},
      {"UpperCase of empty", UpperCase(""), ""},
      {"TrimLeft keeps a tab", TrimLeft("  \tA "), "\tA "},
      {"TrimRight", TrimRight(" A  "), " A"},
      {"TrimLeft of blanks", TrimLeft("   "), ""},
      {"TrimRight of blanks", TrimRight("   "), ""},
  };
  for (const Case& c : cases) {
    // All rows share one EXPECT_EQ, so the trace names the row that failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, c.result);
  }
}

// A negative count stops even on an empty text, unlike Spaces(-1) above, which gives an empty one.
// 256 and -1 lie just outside the byte range 0 to 255.
TEST(TextOperations, StopOnACountOrCodeOutOfRange) {
  const Text abc = "ABC";
  const std::function<void()> calls[] = {
      [&] { (void)LeftPart(abc, -1); },  [&] { (void)LeftPart("", -1); },
      [&] { (void)MidPart(abc, 0, 1); }, [&] { (void)MidPart(abc, 1, -1); },
      [&] { (void)ByteText(256); },      [&] { (void)ByteText(-1); },
  };
  for (const auto& call : calls) EXPECT_EQ("Illegal function call", StopMessageOf(call));
}

TEST(FindText, GivesTheFirstPositionOrZero) {
  EXPECT_EQ(2, FindText("ABCB", "B"));
  EXPECT_EQ(0, FindText("ABC", "X"));
  // An empty pattern is found at 1 in "A", but an empty text gives 0 even for an empty pattern.
  EXPECT_EQ(0, FindText("", ""));
  EXPECT_EQ(0, FindText("", "A"));
  EXPECT_EQ(1, FindText("A", ""));
  EXPECT_EQ(0, FindText("ab", "B"));
}

TEST(DateText, WritesMonthDayYear) {
  const CalendarDate dates[] = {{2000, 1, 1}, {1994, 3, 5}, {1993, 12, 31}};
  const char* expected[] = {"01-01-2000", "03-05-1994", "12-31-1993"};
  for (int index = 0; index < 3; ++index) {
    UseFixedDate(&dates[index]);
    EXPECT_EQ(Text(expected[index]), DateText());
  }
  // The loop's EXPECT_EQ does not end the test on failure, so this call is still reached; it
  // passes null in place of a pointer into the local `dates`.
  UseFixedDate(nullptr);
}

}  // namespace
}  // namespace corvanto
