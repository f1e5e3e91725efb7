#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "post/PostRun.h"

namespace corvanto {
namespace {

TEST(PostOptions, SplitsItsOwnOptionsFromTheDoorsArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> doorArguments;
  };
  const Case cases[] = {
      {{"--dropfile", "D", "5", "/NOKILL"}, {"5", "/NOKILL"}},
      {{"--", "--dropfile", "D"}, {"--dropfile", "D"}},
      {{"5", "--dropfile", "D"}, {"5", "--dropfile", "D"}},
      {{"--textfiles", "/srv/bbs/text/", "5"}, {"5", "/TXTFILES(/srv/bbs/text/)"}},
      {{"--textfiles", "text", "--", "5", "/TXTFILES(OLD)"}, {"5", "/TXTFILES(OLD)",
                                                               "/TXTFILES(text)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::string error;
    const std::optional<PostOptions> options = ParsePostOptions(c.arguments, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(c.doorArguments, options->doorArguments);
  }
}

TEST(PostOptions, RefusesWhatItCannotPassOn) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--textfiles", "C:\\BBS (OLD)\\"}, "--textfiles takes a directory without \")\""},
      {{"--dropfile"}, "--dropfile needs a value"},
      {{"--idle", "5m"}, "--idle takes a number of seconds from 1 to 86400"},
      {{"--idle", "99999999999"}, "--idle takes a number of seconds from 1 to 86400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::string error;
    EXPECT_FALSE(ParsePostOptions(c.arguments, error).has_value());
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace
}  // namespace corvanto
