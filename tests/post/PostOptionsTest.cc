/*
 * Runs tables of command lines through ParsePostOptions and checks both outcomes of a reading: the
 * options when the words are accepted, the error text when they are not. Accepted rows compare the
 * door's arguments or the character sets, and refused rows compare the whole message, so a change
 * of wording in the parser has to be made here too. The tests share no state, and each row is
 * parsed afresh.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "post/PostRun.h"

namespace corvanto {
namespace {

// Options are read up to the first word that is not one, or up to "--", which is dropped; the rest
// goes to the door untouched. So "5 --dropfile D" passes whole, and "--node 2" is taken only when
// it stands before the door's words. The directory of --textfiles comes last, its slashes turned:
// "text/news" gives "/TXTFILES(text\news)" after an "/TXTFILES(OLD)" already there. In
// "--textfiles=a=b" only the first "=" splits, leaving "a=b".
TEST(PostOptions, SplitsItsOwnOptionsFromTheDoorsArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> doorArguments;
  };
  const Case cases[] = {
      {{"--dropfile", "D", "5", "/NOKILL"}, {"5", "/NOKILL"}},
      {{"--", "--dropfile", "D"}, {"--dropfile", "D"}},
      {{"5", "--dropfile", "D"}, {"5", "--dropfile", "D"}},
      {{"--textfiles", "/srv/bbs/ansis/", "5"}, {"5", "/TXTFILES(\\srv\\bbs\\ansis\\)"}},
      {{"--textfiles", "C:\\BBS\\TEXT", "5"}, {"5", "/TXTFILES(C:\\BBS\\TEXT)"}},
      {{"--textfiles", "text/news", "--", "5", "/TXTFILES(OLD)"},
       {"5", "/TXTFILES(OLD)", "/TXTFILES(text\\news)"}},
      // A value in the same word as its option.
      {{"--textfiles=/srv/bbs/ansis/", "5"}, {"5", "/TXTFILES(\\srv\\bbs\\ansis\\)"}},
      {{"--dropfile=D", "--idle=30", "--poster=handle", "5"}, {"5"}},
      {{"--textfiles=a=b", "5"}, {"5", "/TXTFILES(a=b)"}},
      // DayDream appends the node to the entry, which ends in --node.
      {{"--textfiles", "news", "5", "--node", "2"}, {"5", "--node", "2", "/TXTFILES(news)"}},
      {{"--textfiles", "news", "--node", "2"}, {"/TXTFILES(news)"}},
  };
  for (const Case& c : cases) {
    // front() needs at least one word, so a row with an empty argument list must not be added
    // here.
    SCOPED_TRACE(c.arguments.front());
    const PostOptionsReading reading = ParsePostOptions(c.arguments);
    const std::optional<PostOptions>& options = reading.options;
    // A refused row ends the test at this point, because reading through an empty optional below
    // would be undefined.
    ASSERT_TRUE(options.has_value()) << reading.error;
    EXPECT_EQ(c.doorArguments, options->doorArguments);
  }
}

TEST(PostOptions, ReadsTheCharsetOfEachSide) {
  struct Case {
    std::vector<std::string> arguments;
    CharsetChoice charset;
    // Empty means the option was not given, which differs from an explicit "auto": the first row
    // expects nullopt, the last one Auto.
    std::optional<CharsetChoice> keysCharset;
  };
  const Case cases[] = {
      {{"5"}, CharsetChoice::Auto, std::nullopt},
      {{"--charset", "utf8", "5"}, CharsetChoice::Utf8, std::nullopt},
      {{"--keys-charset", "utf-8", "5"}, CharsetChoice::Auto, CharsetChoice::Utf8},
      {{"--charset", "cp437", "--keys-charset", "auto"}, CharsetChoice::Cp437, CharsetChoice::Auto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const PostOptionsReading reading = ParsePostOptions(c.arguments);
    const std::optional<PostOptions>& options = reading.options;
    ASSERT_TRUE(options.has_value()) << reading.error;
    EXPECT_EQ(c.charset, options->charset);
    EXPECT_EQ(c.keysCharset, options->keysCharset);
  }
}

TEST(PostOptions, RefusesWhatItCannotPassOn) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // Numbers sit just outside their limits (rows 4 and 251, node 100) or are too long for an
  // integer type: twenty nines exceed even 64 unsigned bits. "helpdesk" is refused because "HELP"
  // is matched in either case, and an unknown "--colour=red" is named without its value.
  const Case cases[] = {
      {{"--textfiles", "C:\\BBS (OLD)\\"},
       "--textfiles takes a directory without \")\", \"?\" or \"HELP\" in its name"},
      {{"--textfiles", "/home/helpdesk/bbs"},
       "--textfiles takes a directory without \")\", \"?\" or \"HELP\" in its name"},
      {{"--dropfile"}, "--dropfile needs a value"},
      {{"--ask-name", "--dropfile", "D"}, "--ask-name and --dropfile cannot be given together"},
      {{"--read", "--menu"}, "--read and --menu cannot be given together"},
      {{"--telnet", "--log-everything"}, "unknown option --log-everything"},
      {{"--idle", "5m"}, "--idle takes a number of seconds from 1 to 86400"},
      {{"--idle", "99999999999"}, "--idle takes a number of seconds from 1 to 86400"},
      {{"--charset", "latin1"}, "--charset takes auto, cp437 or utf8"},
      {{"--rows", "4"}, "--rows takes the caller's screen rows, 5 to 250, or 0 for no pauses"},
      {{"--rows", "251"}, "--rows takes the caller's screen rows, 5 to 250, or 0 for no pauses"},
      {{"--rows", ""}, "--rows takes the caller's screen rows, 5 to 250, or 0 for no pauses"},
      {{"--keys-charset", ""}, "--keys-charset takes auto, cp437 or utf8"},
      {{"--socket", "-1"}, "--socket takes the socket's handle, a decimal number"},
      {{"--socket", "0x1c"}, "--socket takes the socket's handle, a decimal number"},
      {{"--socket", "99999999999999999999"},
       "--socket takes the socket's handle, a decimal number"},
      {{"--node", "x1"}, "--node takes the node's number, from 0 to 99"},
      {{"--node", "100"}, "--node takes the node's number, from 0 to 99"},
      {{"--node"}, "--node needs a value"},
      {{"--idle=5m"}, "--idle takes a number of seconds from 1 to 86400"},
      {{"--telnet=yes"}, "--telnet takes no value"},
      {{"--help=me"}, "--help takes no value"},
      {{"--colour=red"}, "unknown option --colour"},
      {{"--charset=latin1"}, "--charset takes auto, cp437 or utf8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const PostOptionsReading reading = ParsePostOptions(c.arguments);
    // Not an ASSERT, so the message is still compared when a row is wrongly accepted.
    EXPECT_FALSE(reading.options.has_value());
    EXPECT_EQ(c.error, reading.error);
  }
}

// The short form counts as an option even with a door argument after it.
TEST(PostOptions, TakesHForHelp) {
  const PostOptionsReading reading = ParsePostOptions({"-h", "5"});
  const std::optional<PostOptions>& options = reading.options;
  ASSERT_TRUE(options.has_value()) << reading.error;
  EXPECT_TRUE(options->help);
}

}  // namespace
}  // namespace corvanto
