// Removal by poster and by age: `remove --by NAME` and
// `remove --older-than DAYS`, under the lock and with backups.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

// The local day `daysAgo` days before today, as MM-DD-YYYY.
std::string DayBefore(int daysAgo) {
  // The count is taken on calendar days, not on seconds, so a clock change cannot shift the result
  // and month ends come out right: one day before 03-01-2025 is 02-28-2025. `tm_year` counts from
  // 1900 and `tm_mon` from 0, hence the two corrections.
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  const std::chrono::sys_days today = std::chrono::year_month_day{
      std::chrono::year{local.tm_year + 1900}, std::chrono::month{unsigned(local.tm_mon + 1)},
      std::chrono::day{unsigned(local.tm_mday)}};
  const std::chrono::year_month_day day{today - std::chrono::days{daysAgo}};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", unsigned(day.month()), unsigned(day.day()),
                int(day.year()));
  return text;
}

struct Posted {
  const char* first;
  const char* last;
  const char* subject;
  // Relative to the day of the run, so the age limits in the cases hold whenever the test runs.
  int daysAgo;
};

// The board, oldest first. One-word names: a host on Windows hands the
// tool its command line as it is, where a blank splits a word.
constexpr Posted kBoard[] = {
    {"ANN", "", "Ann old", 11},
    {"BOB", "", "Bob old", 10},
    {"ANN", "", "Ann new", 0},
    {"ANNIE", "", "Annie new", 0},
};

TEST(AdminRemoveBy, TakesTheArticlesOfOnePosterOrOlderThanAnAgeUnderTheLockWithBackups) {
  struct Case {
    std::vector<std::string> words;
    // Looked up by membership only, so the order of the subjects is not checked.
    std::vector<std::string> removed;  // subjects, newest first
    bool dryRun = false;
  };
  // The age limit is strict: 10 takes the article of 11 days and leaves the one of exactly 10, 9
  // takes both, and 0 still leaves today's. A name matches whole and in any case, so "aNN" leaves
  // ANNIE alone. Given together, the two options must both hold, which spares "Ann new".
  const Case cases[] = {
      {{"--by", "aNN"}, {"Ann new", "Ann old"}},
      {{"--by", "Cy"}, {}},
      {{"--by=Bob", "--dry-run"}, {"Bob old"}, true},
      {{"--older-than", "10"}, {"Ann old"}},
      {{"--older-than=9"}, {"Bob old", "Ann old"}},
      {{"--by", "Ann", "--older-than", "10"}, {"Ann old"}},
      {{"--older-than", "0"}, {"Bob old", "Ann old"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front() + " " + (c.words.size() > 1 ? c.words[1] : ""));
    TempDir node;
    for (const Posted& article : kBoard) {
      // Rewritten before each post, since the poster's name comes from it.
      node.Write("DORINFO1.DEF", DropFile(article.first, article.last));
      PostArticle(node, article.subject, {"A line."},
                  {"99", "/DATED(" + DayBefore(article.daysAgo) + ")"});
    }
    // Must come before the removal, or there would be no kept pair to look for below.
    ASSERT_EQ(0, RunAdminIn(node.path(), {"backups", "on"}).exitStatus);
    std::vector<std::string> words{"remove"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const AdminResult run = RunAdminIn(node.path(), words);
    EXPECT_EQ(0, run.exitStatus) << run.standardError;
    const std::string bulletin = node.Read("NEWS.ASC");
    for (const Posted& article : kBoard) {
      const bool gone =
          std::find(c.removed.begin(), c.removed.end(), article.subject) != c.removed.end();
      // In a dry run "Bob old" is named in the output yet must still stand in the bulletin.
      EXPECT_EQ(gone && !c.dryRun, bulletin.find(article.subject) == std::string::npos)
          << article.subject;
      const std::size_t at = run.standardOutput.find(std::string("\"") + article.subject + "\"");
      EXPECT_EQ(gone, at != std::string::npos) << run.standardOutput;
    }
    // The text names Cy, the one row that removes nothing; another such row would need its own
    // message.
    if (c.removed.empty()) {
      EXPECT_EQ("no article by Cy (nothing changed)\n", run.standardOutput);
    }
    // A removal keeps the pair it replaced; a dry run or none keeps nothing.
    const std::vector<std::string> listing = node.Listing();
    const bool kept = std::any_of(listing.begin(), listing.end(), [](const std::string& name) {
      return name.starts_with("NEWS.BAK.");
    });
    EXPECT_EQ(!c.removed.empty() && !c.dryRun, kept);
  }
}

TEST(AdminRemoveBy, RefusesAChoiceItCannotRead) {
  // Nothing is posted here, so the refusals depend on the arguments alone.
  TempDir node;
  // Two arguments, then a part of the message expected on standard error.
  const char* const cases[][3] = {
      {"--older-than", "ten", "--older-than takes a number of days"},
      {"--by=", "", "--by needs the poster's name"},
      {"1", "--by=Ann", "either articles (N or @ID) or --by and --older-than, not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[2]);
    const AdminResult run = RunAdminIn(node.path(), {"remove", c[0], c[1]});
    EXPECT_EQ(2, run.exitStatus);
    EXPECT_NE(std::string::npos, run.standardError.find(c[2])) << run.standardError;
  }
}

}  // namespace
}  // namespace corvanto
