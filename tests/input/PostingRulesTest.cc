/*
 * Checks the rules that decide who may post to a board, and the trail that records what was posted
 * and refused. Rule text goes through AddPostingRule or ReadPostingRules into a PostingRules, and
 * the name, address and combining checks then work on what was parsed. The trail tests append
 * entries and read them back, because the day's limit is counted from the trail itself. Tests that
 * touch files hold a TempDir, and the bare file names used here resolve inside it, so it must
 * exist before the first read or append.
 */
#include <gtest/gtest.h>

#include "input/PostingRules.h"
#include "input/PostingTrail.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

// The prefix is relative, so these names lead to whichever TempDir is alive when a test uses them.
const BulletinNames kNews = NamesOf(".\\", "NEWS");

TEST(PostingRules, TakesEachRuleOrSaysWhatIsWrongWithIt) {
  struct Case {
    const char* name;
    const char* value;
    const char* problem;  // nullptr: taken
  };
  // Number cases sit on the edges of their ranges: min-level may be 0, while the posts-per rules
  // start at 1. Three blanks are no name, as the blanks around a name do not count towards its
  // length. A /33 fails because an IPv4 address has only 32 bits.
  const Case cases[] = {
      {"min-level", "0", nullptr},
      {"min-level", "65535", nullptr},
      {"min-level", "65536", "min-level takes a number from 0 to 65535, not 65536"},
      {"min-level", "-1", "min-level takes a number from 0 to 65535, not -1"},
      {"min-level", "1e3", "min-level takes a number from 0 to 65535, not 1e3"},
      {"posts-per-call", "0", "posts-per-call takes a number from 1 to 65535, not 0"},
      {"posts-per-day", "3", nullptr},
      {"kept-per-poster", "2", nullptr},
      {"reserve", "Net Admin", nullptr},
      {"ban", "   ", "ban takes a caller's name of 1 to 50 characters"},
      {"ban-address", "192.0.2.7", nullptr},
      {"ban-address", "2001:db8::/32", nullptr},
      {"ban-address", "192.0.2.0/33",
       "ban-address takes a numeric address (192.0.2.7, 2001:db8::7) or a network "
       "(192.0.2.0/24), not 192.0.2.0/33"},
      {"proxy", "localhost",
       "proxy takes a numeric address (192.0.2.7, 2001:db8::7) or a network (192.0.2.0/24), "
       "not localhost"},
      {"posts-per-hour", "1", "unknown rule posts-per-hour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value);
    // Fresh rules for each case, so no earlier value can affect the result.
    PostingRules rules;
    EXPECT_EQ(c.problem ? std::optional<std::string>(c.problem) : std::nullopt,
              AddPostingRule(rules, c.name, c.value));
  }
}

// Of a number given twice the strictest holds, so an option never loosens
// the board's file; lists grow.
TEST(PostingRules, AnOptionTightensTheBoardsRulesAndNeverLoosensThem) {
  TempDir dir;
  // The file starts with a UTF-8 byte order mark, has CRLF line ends, a remark after a value and
  // an empty line. None of these may be taken for part of a rule or reported as a problem.
  dir.Write("NEWS.RULES",
            "\xEF\xBB\xBFmin-level = 20   # callers from 20\r\n"
            "posts-per-day = 3\r\n"
            "ban = Spammer\r\n"
            "hold = on\r\n"
            "\r\n");
  PostingRules rules;
  ASSERT_EQ(std::nullopt, ReadPostingRules("NEWS.RULES", rules));
  PostingRules options;
  for (const auto& [name, value] :
       {std::pair{"min-level", "10"}, std::pair{"posts-per-day", "5"},
        std::pair{"posts-per-call", "1"}, std::pair{"ban", "Troll"}, std::pair{"hold", "off"}}) {
    ASSERT_EQ(std::nullopt, AddPostingRule(options, name, value));
  }
  // The stricter side depends on the rule: min-level keeps the larger of 20 and 10, posts-per-day
  // the smaller of 3 and 5. A number given on one side only is taken as it is, and one given on
  // neither, as kept-per-poster, stays unset.
  CombineRules(rules, options);
  EXPECT_EQ(20, rules.minimumLevel);
  EXPECT_EQ(3, rules.perDay);
  EXPECT_EQ(1, rules.perCall);
  EXPECT_FALSE(rules.keptPerPoster);
  EXPECT_TRUE(rules.hold);  // an option's off never lets the board's on go
  EXPECT_EQ((std::vector<std::string>{"Spammer", "Troll"}), rules.bannedNames);
}

TEST(PostingRules, AFileWithALineThatIsNoRuleIsToldByItsLine) {
  struct Case {
    const char* bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"min-level = 5\nposts per day = 3\n",
       "RULES line 2: unknown setting posts per day (known: min-level, reserve, ban, "
       "ban-address, proxy, posts-per-call, posts-per-day, kept-per-poster, hold)"},
      {"hold = yes\n", "RULES line 1: hold takes on or off, not yes"},
      {"ban\r\n", "RULES line 1: not a setting (name = value)"},
      {"\n\nposts-per-day = many\n",
       "RULES line 3: posts-per-day takes a number from 1 to 65535, not many"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    dir.Write("RULES", c.bytes);
    PostingRules rules;
    EXPECT_EQ(c.problem, ReadPostingRules("RULES", rules));
  }
  // No file: no rules, and no problem.
  TempDir dir;
  PostingRules rules;
  EXPECT_EQ(std::nullopt, ReadPostingRules("NEWS.RULES", rules));
}

TEST(SameCallerName, MatchesNamesAsAHostMatchesThem) {
  struct Case {
    const char* one;
    const char* other;
    bool same;
  };
  // Outer blanks are ignored, and a run of blanks or a tab equals one blank, but a blank never
  // equals nothing. The CP437 bytes 8E and 84 are the capital and small a-umlaut. Their literals
  // are split because the b of "bo" is a hex digit and would otherwise be read into the escape.
  const Case cases[] = {
      {"SysOp", "sysop", true},
      {"  Sysop  ", "SYSOP", true},
      {"John  Smith", "JOHN SMITH", true},
      {"John\tSmith", "John Smith", true},
      {"John Smith", "JohnSmith", false},
      {"Sysop2", "Sysop", false},
      {"\x8E"
       "bo",
       "\x84"
       "bo",
       false},  // CP437 letters keep their case, as the hosts'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.one) + " / " + c.other);
    EXPECT_EQ(c.same, SameCallerName(c.one, c.other));
  }
}

TEST(MatchingRange, HoldsAnAddressInEitherFormAndANetworkByItsBits) {
  struct Case {
    const char* range;
    const char* address;
    bool held;
  };
  const Case cases[] = {
      {"192.0.2.7", "192.0.2.7", true},
      {"192.0.2.7", "::ffff:192.0.2.7", true},
      {"::ffff:192.0.2.7", "192.0.2.7", true},
      {"192.0.2.7", "192.0.2.8", false},
      {"192.0.2.0/24", "192.0.2.255", true},
      {"192.0.2.0/24", "192.0.3.1", false},
      {"192.0.2.128/25", "192.0.2.127", false},
      {"0.0.0.0/0", "203.0.113.5", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // an IPv4 network holds IPv4 alone
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"2001:DB8::7", "2001:db8:0:0:0:0:0:7", true},
      {"192.0.2.7", "", false},
      {"192.0.2.7", "bbs.example.org", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " holds " + c.address);
    PostingRules rules;
    // The range is added as a rule, so matching is tested on the parsed form that a board's file
    // would give.
    ASSERT_EQ(std::nullopt, AddPostingRule(rules, kBanAddressRule, c.range));
    EXPECT_EQ(c.held, MatchingRange(rules.bannedAddresses, c.address).has_value());
  }
}

TEST(ProxiedAddress, TakesTheSourceOfAWholePROXYLineAlone) {
  struct Case {
    const char* line;
    const char* address;  // nullptr: none
  };
  // The refused lines mostly differ from a good one in a single point: a missing CR, a missing
  // port, a doubled blank, a port above 65535 or with a leading zero, a host name for the source.
  // An IPv4 source in IPv6 form comes back as plain IPv4, so it compares equal to the address in a
  // rule.
  const Case cases[] = {
      {"PROXY TCP4 192.0.2.9 127.0.0.1 40000 2323\r\n", "192.0.2.9"},
      {"PROXY TCP6 2001:db8::9 ::1 40000 2323\r\n", "2001:db8::9"},
      {"PROXY TCP6 ::ffff:192.0.2.9 ::1 40000 2323\r\n", "192.0.2.9"},
      {"PROXY TCP4 2001:db8::9 127.0.0.1 40000 2323\r\n", nullptr},  // of the wrong family
      {"PROXY TCP4 192.0.2.9 127.0.0.1 40000 2323\n", nullptr},
      {"PROXY TCP4 192.0.2.9 127.0.0.1 40000\r\n", nullptr},
      {"PROXY TCP4 192.0.2.9  127.0.0.1 40000 2323\r\n", nullptr},
      {"PROXY TCP4 192.0.2.9 127.0.0.1 70000 2323\r\n", nullptr},
      {"PROXY TCP4 192.0.2.9 127.0.0.1 040000 2323\r\n", nullptr},
      {"PROXY TCP4 bbs.example.org 127.0.0.1 40000 2323\r\n", nullptr},
      {"PROXY UNKNOWN\r\n", nullptr},
      {"proxy TCP4 192.0.2.9 127.0.0.1 40000 2323\r\n", nullptr},
      {"JOHN SMITH\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ProxyLine read = ProxiedAddress(c.line);
    EXPECT_EQ(c.address ? std::optional<std::string>(c.address) : std::nullopt, read.address);
    // A problem is given exactly when there is no address, so a caller may test either one.
    EXPECT_EQ(c.address == nullptr, !read.problem.empty());
  }
}

TEST(PostingTrail, CountsTheDaysPostsByNameOrAddress) {
  TempDir dir;
  const TrailEntry entries[] = {
      {"2027-01-03 23:59:59", kTrailPosted, "John Smith", "/srv/bbs", "", "Yesterday"},
      {"2027-01-04 08:00:00", kTrailPosted, "JOHN  SMITH", "/srv/bbs", "", "One"},
      {"2027-01-04 09:00:00", kTrailRefused, "John Smith", "/srv/bbs", "", "too many"},
      {"2027-01-04 10:00:00", kTrailPosted, "Someone Else", "/srv/bbs", "192.0.2.9", "Two"},
      {"2027-01-04 11:00:00", kTrailPosted, "Ann\tLee", "/srv/bbs", "", "Three\r\n"},
  };
  for (const TrailEntry& entry : entries) ASSERT_EQ(FileFault::None, AppendToTrail(kNews, entry));
  std::vector<TrailEntry> read;
  ASSERT_EQ(FileFault::None, ReadTrail(kNews, read));
  ASSERT_EQ(5u, read.size());
  // A control byte in a field is a blank, so no field runs into the next.
  EXPECT_EQ("Ann Lee", read[4].name);
  // CR and LF become one blank each, hence two at the end.
  EXPECT_EQ("Three  ", read[4].detail);
  // Only "One" counts: "Yesterday" is of another day and the refusal is no post. The empty address
  // matches nothing, or Ann Lee's post, recorded without an address, would make it 2.
  EXPECT_EQ(1, PostsOnDay(read, "2027-01-04", "john smith", ""));
  // The address adds the post of Someone Else, made under another name.
  EXPECT_EQ(2, PostsOnDay(read, "2027-01-04", "john smith", "192.0.2.9"));
  EXPECT_EQ(1, PostsOnDay(read, "2027-01-03", "John Smith", "192.0.2.9"));
  EXPECT_EQ(0, PostsOnDay(read, "2027-01-04", "", "192.0.2.10"));
}

// The trail never grows past its limit: the newest entries stay, the
// oldest go, and each line stays whole; a line that a kill cut short is
// passed over.
TEST(PostingTrail, KeepsItsNewestHalfPastItsLimitAndPassesOverACutLine) {
  TempDir dir;
  // What a shortening killed before its rename left goes with the next one.
  dir.Write("NEWS.TRAIL.0123456789ABCDEF.TMP", "killed");
  const std::string detail(8000, 'x');
  // The details alone come to about twice the limit, so the trail has to be shortened along the
  // way.
  const std::size_t written = 2 * kTrailLimit / detail.size();
  for (std::size_t number = 0; number < written; ++number) {
    const TrailEntry entry{"2027-01-04 08:00:00",
                           kTrailPosted,
                           "Poster " + std::to_string(number),
                           "/srv/bbs",
                           "",
                           detail};
    ASSERT_EQ(FileFault::None, AppendToTrail(kNews, entry));
    // Checked after each append, since the shortening belongs to the append that would pass the
    // limit and is not left for later.
    ASSERT_LE(dir.Read("NEWS.TRAIL").size(), kTrailLimit);
  }
  // The added line has three fields and no line end, as if the writing had stopped inside it. The
  // last entry read must still be the last whole one.
  dir.Write("NEWS.TRAIL", dir.Read("NEWS.TRAIL") + "2027-01-04 08:00:01\tposted\tCut");
  std::vector<TrailEntry> read;
  ASSERT_EQ(FileFault::None, ReadTrail(kNews, read));
  // A quarter of what the limit could hold is a loose lower bound: it leaves room for the other
  // fields, yet fails if a shortening throws away nearly everything.
  ASSERT_GT(read.size(), kTrailLimit / detail.size() / 4);
  EXPECT_EQ("Poster " + std::to_string(written - 1), read.back().name);
  // The kept names must run on without a gap. With 10 written and 4 kept, index 1 is Poster 7 and
  // index 3 is Poster 9.
  for (std::size_t at = 1; at < read.size(); ++at) {
    EXPECT_EQ("Poster " + std::to_string(written - read.size() + at), read[at].name);
  }
  // The killed shortening's temporary file is gone and no new one is left, while the lock file
  // stays.
  EXPECT_EQ((std::vector<std::string>{"NEWS.LCK", "NEWS.TRAIL"}), dir.Listing());
}

// A flood of refusals never makes the trail forget the day's posts, which
// the day's limit counts: its shortening keeps them.
TEST(PostingTrail, KeepsTheDaysPostsThroughAFloodOfRefusals) {
  TempDir dir;
  // These posts are the oldest entries, so keeping the newest alone would drop them first.
  for (const char* time : {"2027-01-04 08:00:00", "2027-01-04 08:01:00", "2027-01-04 08:02:00"}) {
    ASSERT_EQ(FileFault::None,
              AppendToTrail(kNews, {time, kTrailPosted, "John Smith", "/srv/bbs", "", "News"}));
  }
  const std::string reason(4000, 'r');
  const std::size_t refusals = 3 * kTrailLimit / reason.size();
  for (std::size_t number = 0; number < refusals; ++number) {
    ASSERT_EQ(FileFault::None, AppendToTrail(kNews, {"2027-01-04 09:00:00", kTrailRefused,
                                                     "John Smith", "/srv/bbs", "", reason}));
  }
  EXPECT_LE(dir.Read("NEWS.TRAIL").size(), kTrailLimit);
  std::vector<TrailEntry> read;
  ASSERT_EQ(FileFault::None, ReadTrail(kNews, read));
  EXPECT_EQ(3, PostsOnDay(read, "2027-01-04", "John Smith", ""));
  // Fewer entries than refusals shows that refusals were dropped to make room.
  EXPECT_LT(read.size(), refusals);
}

// A trail that cannot be written says so and keeps the entries it held.
TEST(PostingTrail, AFaultAtAnyCallOfAnAppendKeepsTheEntriesItHeld) {
  TempDir dir;
  const TrailEntry entry{"2027-01-04 08:00:00", kTrailPosted, "John", "/srv/bbs", "", "One"};
  // The trail exists before the first fault, so there is an entry to lose.
  ASSERT_EQ(FileFault::None, AppendToTrail(kNews, entry));
  const std::string before = dir.Read("NEWS.TRAIL");
  // The fault moves one file call further on each pass. The loop ends with the first append that
  // succeeds, as one does when the number lies past its last call.
  for (int call = 1;; ++call) {
    SCOPED_TRACE(call);
    FaultyFileServices faulty(call, FileFault::DiskFull);
    const FileFault fault = AppendToTrail(kNews, entry);
    if (fault == FileFault::None) break;
    EXPECT_EQ(FileFault::DiskFull, fault);
    // Only the beginning is compared, because a failed append may leave part of its line behind
    // the old entries.
    EXPECT_TRUE(dir.Read("NEWS.TRAIL").starts_with(before));
    // Puts the trail back, so that each pass starts from the same bytes and cut lines do not pile
    // up.
    dir.Write("NEWS.TRAIL", before);
  }
}

}  // namespace
}  // namespace corvanto
