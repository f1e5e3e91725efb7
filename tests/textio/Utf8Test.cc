#include <gtest/gtest.h>

#include <string>

#include "textio/Cp437.h"
#include "textio/Utf8.h"

namespace corvanto {
namespace {

TEST(ReadUtf8, TakesWellFormedCharactersAndNothingElse) {
  struct Case {
    const char* name;
    std::string bytes;
    Utf8Start start;
    char32_t code;
    std::size_t length;
  };
  const Case cases[] = {
      // Well-formed, at each length and at the edges of each range.
      {"ASCII", "A!", Utf8Start::Character, 0x41, 1},
      {"NUL", std::string(1, '\0'), Utf8Start::Character, 0, 1},
      {"lowest two-byte", "\xC2\x80", Utf8Start::Character, 0x80, 2},
      {"e acute", "\xC3\xA9x", Utf8Start::Character, 0xE9, 2},
      {"highest two-byte", "\xDF\xBF", Utf8Start::Character, 0x7FF, 2},
      {"lowest three-byte", "\xE0\xA0\x80", Utf8Start::Character, 0x800, 3},
      {"box line", "\xE2\x94\x80", Utf8Start::Character, 0x2500, 3},
      {"last before the surrogates", "\xED\x9F\xBF", Utf8Start::Character, 0xD7FF, 3},
      {"first after the surrogates", "\xEE\x80\x80", Utf8Start::Character, 0xE000, 3},
      {"lowest four-byte", "\xF0\x90\x80\x80", Utf8Start::Character, 0x10000, 4},
      {"emoji", "\xF0\x9F\x98\x80", Utf8Start::Character, 0x1F600, 4},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", Utf8Start::Character, 0x10FFFF, 4},
      // Overlong forms.
      {"overlong slash C0 AF", "\xC0\xAF", Utf8Start::Broken, 0, 1},
      {"overlong C1 81", "\xC1\x81", Utf8Start::Broken, 0, 1},
      {"overlong A E0 81 81", "\xE0\x81\x81", Utf8Start::Broken, 0, 1},
      {"overlong U+07FF E0 9F BF", "\xE0\x9F\xBF", Utf8Start::Broken, 0, 1},
      {"overlong F0 80 81 81", "\xF0\x80\x81\x81", Utf8Start::Broken, 0, 1},
      {"overlong U+FFFF F0 8F BF BF", "\xF0\x8F\xBF\xBF", Utf8Start::Broken, 0, 1},
      // Surrogates and values past U+10FFFF.
      {"first surrogate", "\xED\xA0\x80", Utf8Start::Broken, 0, 1},
      {"last surrogate", "\xED\xBF\xBF", Utf8Start::Broken, 0, 1},
      {"U+110000", "\xF4\x90\x80\x80", Utf8Start::Broken, 0, 1},
      {"F5 lead", "\xF5\x80\x80\x80", Utf8Start::Broken, 0, 1},
      {"FF", "\xFF", Utf8Start::Broken, 0, 1},
      // Stray and cut sequences: the bytes that began one, up to the byte
      // that could not go on.
      {"lone continuation", "\x80", Utf8Start::Broken, 0, 1},
      {"two-byte cut by ASCII",
       "\xC3"
       "A",
       Utf8Start::Broken, 0, 1},
      {"three-byte cut after two",
       "\xE2\x94"
       "A",
       Utf8Start::Broken, 0, 2},
      {"four-byte cut after three", "\xF0\x9F\x98\xC3\xA9", Utf8Start::Broken, 0, 3},
      // Truncated at the end of the bytes given: more may come.
      {"nothing", "", Utf8Start::Unfinished, 0, 0},
      {"a lead alone", "\xC3", Utf8Start::Unfinished, 0, 1},
      {"three-byte truncated", "\xE2\x94", Utf8Start::Unfinished, 0, 2},
      {"four-byte truncated", "\xF0\x9F\x98", Utf8Start::Unfinished, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Read read = ReadUtf8(c.bytes);
    EXPECT_EQ(c.start, read.start);
    EXPECT_EQ(c.length, read.length);
    if (c.start == Utf8Start::Character) {
      EXPECT_EQ(c.code, read.code);
    }
  }
}

// Against the encoder: every scalar value is read back from its encoding,
// a surrogate's encoding is refused, and of all two- and three-byte
// sequences exactly the encodings of scalar values are characters.
TEST(ReadUtf8, TakesExactlyTheEncodingsOfScalarValues) {
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    std::string bytes;
    AppendUtf8(bytes, code);
    const Utf8Read read = ReadUtf8(bytes);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const auto shown = static_cast<unsigned>(code);
    ASSERT_EQ(surrogate ? Utf8Start::Broken : Utf8Start::Character, read.start) << shown;
    if (!surrogate) {
      ASSERT_EQ(code, read.code) << shown;
      ASSERT_EQ(bytes.size(), read.length) << shown;
    }
  }
  // Two-byte leads C0h-DFh with any second byte, three-byte leads E0h-EFh
  // with any two more.
  for (unsigned value = 0xC000; value < 0xF00000; ++value) {
    if (value == 0xE000) value = 0xE00000;
    const bool three = value >= 0x10000;
    std::string bytes;
    if (three) bytes += static_cast<char>(value >> 16);
    bytes += static_cast<char>((value >> 8) & 0xFF);
    bytes += static_cast<char>(value & 0xFF);
    const Utf8Read read = ReadUtf8(bytes);
    std::string encoded;
    if (read.start == Utf8Start::Character) AppendUtf8(encoded, read.code);
    const bool whole = read.start == Utf8Start::Character && read.length == bytes.size();
    ASSERT_EQ(whole, encoded == bytes) << value;
  }
}

TEST(Cp437FromUtf8, StoresCharactersAndRefusesWhatIsNotWellFormed) {
  struct Case {
    const char* name;
    std::string utf8;
    bool stored;
    std::string cp437;  // what is stored, or what came before the refusal
    std::size_t at;
  };
  const Case cases[] = {
      {"ASCII and a box line", "ab\xE2\x94\x80", true, "ab\xC4", 5},
      {"a letter and its combining acute",
       "Caf"
       "e\xCC\x81!",
       true, "Caf\x82!", 7},
      {"capital A and a ring", "A\xCC\x8A", true, "\x8F", 3},
      {"n and a tilde", "n\xCC\x83", true, "\xA4", 3},
      {"a mark CP437 has no letter for", "x\xCC\x81", false, "x", 1},
      {"a mark that starts the text", "\xCC\x81", false, "", 0},
      {"a second mark on a composed letter", "e\xCC\x81\xCC\x81", false, "\x82", 3},
      {"overlong A", "x\xE0\x81\x81", false, "x", 1},
      {"overlong slash", "\xC0\xAF", false, "", 0},
      {"a surrogate", "ok\xED\xA0\x80", false, "ok", 2},
      {"truncated at the end", "ok\xE2\x94", false, "ok", 2},
      {"no CP437 form", "5\xE2\x82\xAC", false, "5", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cp437;
    std::size_t at = 0;
    EXPECT_EQ(c.stored, Cp437FromUtf8(c.utf8, cp437, at));
    EXPECT_EQ(c.cp437, cp437);
    EXPECT_EQ(c.at, at);
  }
}

// Each composition gives a letter that CP437 has, and no two share a pair.
TEST(Cp437Composed, GivesTheLetterOfEachPairAndOnlyOnce) {
  for (const Cp437Composition& composition : kCp437Compositions) {
    SCOPED_TRACE(static_cast<int>(composition.composed));
    EXPECT_GE(composition.composed, 0x80);
    EXPECT_TRUE(composition.mark >= 0x0300 && composition.mark <= 0x036F);
    EXPECT_EQ(composition.composed, Cp437Composed(composition.base, composition.mark));
    EXPECT_TRUE(Cp437TakesMark(composition.base));
  }
  EXPECT_FALSE(Cp437Composed('e', 0x0327).has_value());
  EXPECT_FALSE(Cp437TakesMark('x'));
}

}  // namespace
}  // namespace corvanto
