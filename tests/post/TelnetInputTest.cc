/*
 * Feeds byte strings through TelnetInput one byte at a time and compares the keys that come out
 * with the expected ones. KeysOf is the shared path and starts a fresh input for each string, so
 * an unfinished command in one case can't reach the next. The escaping test sends its output back
 * through the same path.
 */
#include <gtest/gtest.h>

#include <string>

#include "post/TelnetInput.h"

namespace corvanto {
namespace {

std::string KeysOf(const std::string& bytes) {
  TelnetInput input;
  std::string keys;
  for (const char byte : bytes) {
    if (const std::optional<char> key = input.Take(byte)) keys += *key;
  }
  return keys;
}

TEST(TelnetInput, TakesTheClientsCommandsOutOfTheKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  // The literals are split because a hex escape takes in every hex digit after it: \xF0 followed
  // by e would be one number. The window size holds zero bytes, so its length, 13, is given.
  const Case cases[] = {
      {"plain keys", "News\r\n", "News\r\n"},
      {"option answers",
       "\xFF\xFD\x01N\xFF\xFB\x1F"
       "ew\xFF\xFE\x22s",
       "News"},
      {"a window size",
       std::string("N\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"
                   "ews",
                   13),
       "News"},
      {"FFh inside a subnegotiation",
       "N\xFF\xFA\x18\xFF\xFF\x01\xFF\xF0"
       "ews",
       "News"},
      {"a doubled FFh is the byte",
       "a\xFF\xFF"
       "b",
       "a\xFF"
       "b"},
      {"erase character and erase line are the editor's keys",
       "Nx\xFF\xF7"
       "ews\xFF\xF8",
       "Nx\bews\x15"},
      {"no-operations and go-aheads",
       "N\xFF\xF1"
       "e\xFF\xF9ws",
       "News"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.keys, KeysOf(c.bytes));
  }
}

// A subnegotiation never ended takes its bound of bytes, not every later
// key; one within the bound, however long, is still taken whole.
TEST(TelnetInput, ASubnegotiationWithoutItsEndIsOverAtItsBound) {
  const std::size_t limit = TelnetInput::kSubnegotiationLimit;
  const std::string begin = "\xFF\xFA\x18";  // IAC SB TERMINAL-TYPE
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  // The 18h counts toward the limit. With it, limit - 1 x's fill the bound and N is a key again;
  // limit - 2 leave room for one byte, which takes the N; limit - 3 leave two, just enough for FFh
  // F0h.
  const Case cases[] = {
      {"never ended: the keys after the bound", begin + std::string(limit - 1, 'x') + "News\r",
       "News\r"},
      {"its last byte is still taken", begin + std::string(limit - 2, 'x') + "News\r", "ews\r"},
      {"ended at the bound", begin + std::string(limit - 3, 'x') + "\xFF\xF0News\r", "News\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.keys, KeysOf(c.bytes));
  }
}

TEST(TelnetInput, DoublesFFhInWhatItSendsSoTheClientReadsItBack) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string sent;
  };
  const Case cases[] = {
      {"plain text", "News\r\n", "News\r\n"},
      {"one FFh",
       "a\xFF"
       "b",
       "a\xFF\xFF"
       "b"},
      {"FFh at both ends, twice", "\xFF\xFFx\xFF", "\xFF\xFF\xFF\xFFx\xFF\xFF"},
      {"other high bytes stay", "\xC4\xFE\xFA", "\xC4\xFE\xFA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sent, TelnetInput::Escaped(c.bytes));
    // The round trip: a FFh b goes out as a FFh FFh b and must be read back as a FFh b.
    EXPECT_EQ(c.bytes, KeysOf(TelnetInput::Escaped(c.bytes)));
  }
}

}  // namespace
}  // namespace corvanto
