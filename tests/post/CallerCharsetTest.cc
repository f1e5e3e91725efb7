/*
 * Checks how text passes between CP437, the form it is stored in, and the caller's character set.
 * Typed bytes go one at a time through CallerKeys, which holds back unfinished UTF-8 characters
 * and letters that a combining mark may still change; ForCallerScreen goes the other way. Further
 * tests hold the reverse CP437 map against the forward table, pick a cursor report out of typed
 * keys and read charset names.
 */
#include <gtest/gtest.h>

#include <string>

#include "post/CallerCharset.h"
#include "textio/Cp437.h"

namespace corvanto {
namespace {

// The closing Flush() matters: without it a last letter still held back would be lost, and "ae"
// would come out short.
std::string KeysOf(Charset keys, const std::string& typed) {
  CallerKeys decoder(keys);
  std::string out;
  for (const char byte : typed) out += decoder.Take(byte);
  return out + decoder.Flush();
}

TEST(CallerKeys, StoresTypedUtf8AsCp437) {
  struct Case {
    const char* name;
    std::string typed;
    std::string stored;
  };
  // A valid character without a CP437 form gives one "?", however many bytes it had, while bytes
  // that form no valid character stay as they came. In E2 94 C3 A9 the C3 cannot continue the box
  // character, so E2 94 is let through and C3 A9 becomes 82h.
  const Case cases[] = {
      {"ASCII and controls pass", "Hi\r\b\x7F\x1B[A\t", "Hi\r\b\x7F\x1B[A\t"},
      {"two-byte letter", "Caf\xC3\xA9", "Caf\x82"},
      {"three-byte box line", "\xE2\x94\x80", "\xC4"},
      {"no-break space is the last byte", "\xC2\xA0", "\xFF"},
      {"euro sign has no CP437 form", "5 \xE2\x82\xAC", "5 ?"},
      {"four-byte emoji has none", "\xF0\x9F\x98\x80!", "?!"},
      {"the glyphs of control bytes stay out of text", "\xE2\x98\xBA\xE2\x8C\x82", "??"},
      {"a character cut short keeps its bytes",
       "\xC3"
       "A",
       "\xC3"
       "A"},
      {"a cut character, then a whole one", "\xE2\x94\xC3\xA9", "\xE2\x94\x82"},
      {"stray bytes are CP437", "\x82t\xE9!", "\x82t\xE9!"},
      {"an overlong form is no character", "\xC0\xAF", "\xC0\xAF"},
      {"a surrogate is no character", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"past U+10FFFF is no character", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"an overlong A is no character", "\xE0\x81\x81", "\xE0\x81\x81"},
      {"a letter and a combining acute are one",
       "Caf"
       "e\xCC\x81!",
       "Caf\x82!"},
      {"a capital and a combining diaeresis", "\x55\xCC\x88", "\x9A"},
      {"a mark CP437 has no letter for", "x\xCC\x81", "x?"},
      {"a letter no mark follows", "ae", "ae"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stored, KeysOf(Charset::Utf8, c.typed));
  }
}

TEST(CallerKeys, GivesNothingUntilACharacterIsWhole) {
  CallerKeys decoder(Charset::Utf8);
  EXPECT_EQ("", decoder.Take('\xE2'));
  EXPECT_EQ("", decoder.Take('\x94'));
  // E2 94 80 is U+2500, the horizontal box line, which CP437 has at C4h.
  EXPECT_EQ("\xC4", decoder.Take('\x80'));
}

TEST(CallerKeys, HoldsALetterBackOnlyUntilTheNextByteOrAFlush) {
  CallerKeys decoder(Charset::Utf8);
  EXPECT_EQ("", decoder.Take('e'));
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ("e", decoder.Flush());
  EXPECT_FALSE(decoder.holding());
  EXPECT_EQ("", decoder.Take('e'));
  EXPECT_EQ("", decoder.Take('\xCC'));
  // CC 81 is the combining acute U+0301; with the held "e" it makes the one letter 82h.
  EXPECT_EQ("\x82", decoder.Take('\x81'));
  // An "x" comes out at once, as CP437 has no accented form to wait for.
  EXPECT_EQ("x", decoder.Take('x'));
  EXPECT_EQ("", decoder.Flush());
}

TEST(CallerKeys, Cp437KeysPassByteForByte) {
  std::string every;
  // Counts in an int, since a char could not reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  EXPECT_EQ(every, KeysOf(Charset::Cp437, every));
}

TEST(ForCallerScreen, SendsTheHighHalfAsItsCharactersOnUtf8) {
  // Covers escape sequences, line ends and backspaces, which must pass unchanged, and FFh, the
  // no-break space, which becomes C2 A0.
  const std::string cp437 = "\x1B[0mCaf\x82 \xC4\xC4\r\n\b \b\xFF";
  EXPECT_EQ(cp437, ForCallerScreen(cp437, Charset::Cp437));
  EXPECT_EQ("\x1B[0mCaf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80\r\n\b \b\xC2\xA0",
            ForCallerScreen(cp437, Charset::Utf8));
}

// The reverse map is the forward one read backwards, for every byte that
// stores a character.
TEST(Cp437ByteOf, GivesBackEveryByteOfTheHighHalfAndAscii) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t code = byte < 0x80 ? static_cast<char32_t>(byte) : kCp437HighHalf[byte - 0x80];
    // 100h is no byte value, so a character without a mapping fails for whichever byte is being
    // tried.
    EXPECT_EQ(byte, Cp437ByteOf(code).value_or(0x100));
  }
  // The loop matched 7Fh with U+007F, so the glyph drawn for that byte has no byte of its own.
  EXPECT_FALSE(Cp437ByteOf(kCp437House).has_value());
  EXPECT_FALSE(Cp437ByteOf(0x20AC).has_value());
}

TEST(TakeCursorReport, FindsTheReportAmongTypedKeys) {
  struct Case {
    const char* name;
    std::string arrived;
    bool found;
    int column;
    std::string left;
  };
  // A report is ESC [ row ; column R. Once found it is cut out and the keys around it close up in
  // order: "ab", report, "cd" leaves "abcd". Without a whole report the bytes stay untouched, so a
  // later call can complete "ESC [1;2".
  const Case cases[] = {
      {"the report alone", "\x1B[12;2R", true, 2, ""},
      {"keys around it", "ab\x1B[1;3Rcd", true, 3, "abcd"},
      {"an arrow key before it", "\x1B[A\x1B[5;2R", true, 2, "\x1B[A"},
      {"not yet whole", "\x1B[1;2", false, 0, "\x1B[1;2"},
      {"no column", "\x1B[1;R", false, 0, "\x1B[1;R"},
      {"no row", "\x1B[;2R", false, 0, "\x1B[;2R"},
      {"keys only", "Hello", false, 0, "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.arrived;
    int column = 0;
    EXPECT_EQ(c.found, TakeCursorReport(bytes, column));
    EXPECT_EQ(c.column, column);
    EXPECT_EQ(c.left, bytes);
  }
}

TEST(CharsetChoiceOf, ReadsTheOptionAndTheNamesHostsHand) {
  struct Case {
    const char* value;
    std::optional<CharsetChoice> choice;
  };
  // An unknown or empty name gives no choice at all, not a default, so the caller of the function
  // can tell the difference.
  const Case cases[] = {
      {"auto", CharsetChoice::Auto},      {"cp437", CharsetChoice::Cp437},
      {"utf8", CharsetChoice::Utf8},      {"UTF-8", CharsetChoice::Utf8},
      {"us-ascii", CharsetChoice::Cp437}, {"CBM-ASCII", CharsetChoice::Cp437},
      {"latin1", std::nullopt},           {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.choice, CharsetChoiceOf(c.value));
  }
}

}  // namespace
}  // namespace corvanto
