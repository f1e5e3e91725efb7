// The board's page and feed as the web reads them: the feed through
// Debian's feed parser (python3-feedparser), the page through two
// validators, HTML Tidy and html5lib's strict parser; and the setting that
// keeps both current after each change of the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const char* const kPython = "/usr/bin/python3";

// One line for the feed, then one for each entry, each field after a "|".
const char* const kFeedReader = R"(import sys
try:
    import feedparser
except ImportError:
    print('no feedparser')
    sys.exit(0)
if len(sys.argv) < 2:
    print('ready')
    sys.exit(0)
feed = feedparser.parse(sys.argv[1])
links = ' '.join(link['rel'] + '=' + link['href'] for link in feed.feed.get('links', []))
print('|'.join(['feed', str(feed.bozo), feed.version, feed.feed.id, feed.feed.title,
                feed.feed.updated, links]))
for entry in feed.entries:
    print('|'.join([entry.id, entry.title, entry.get('author', '-'),
                    entry.get('published', '-'), entry.updated,
                    entry.content[0].type, entry.content[0].value.replace('\n', '\\n')]))
)";

const char* const kHtml5Check = R"(import sys
try:
    import html5lib
except ImportError:
    print('no html5lib')
    sys.exit(0)
parser = html5lib.HTMLParser(strict=True)
try:
    parser.parse(open(sys.argv[1], 'rb').read())
    print('valid')
except html5lib.html5parser.ParseError as error:
    print('parse error:', error)
)";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A board of three articles: one with the characters that markup must
// escape and CP437 letters, one posted without a posted-by row.
void MakeBoard(const TempDir& node) {
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostArticle(node, "Oldest", {"first line"}, {"99"});
  PostArticle(node, "No poster", {"kept anonymous"}, {"99", "/NOPOST"});
  PostArticle(node, "Caf\x82 <&> \"quoted\"",
              {"Cr\x8Ame br\x81l\x82"
               "e & <b>",
               "line two"},
              {"99"});
  fs::create_directory(node.path() / "www");
}

// The feed `name` in `node` as the parser reads it; "" asks whether the
// parser is there.
std::vector<std::string> ReadFeed(const TempDir& node, const std::string& name) {
  node.Write("read-feed.py", kFeedReader);
  std::vector<std::string> arguments{(node.path() / "read-feed.py").string()};
  if (!name.empty()) arguments.push_back((node.path() / name).string());
  const AdminResult run = RunAdminIn(node.path(), arguments, kPython);
  EXPECT_EQ(0, run.exitStatus) << run.standardError;
  return Lines(run.standardOutput);
}

bool FeedParserMissing(const TempDir& node) {
  if (!fs::exists(kPython) || ReadFeed(node, "") != std::vector<std::string>{"ready"}) {
    std::cout << "SKIPPED: python3-feedparser is not installed, so the feed is not read by a "
                 "feed parser (make test installs it when run as root)\n";
    return true;
  }
  return false;
}

TEST(AdminWeb, TheFeedReadsInAFeedParserWithEveryArticleItsIdAuthorDateAndText) {
  TempDir node;
  MakeBoard(node);
  if (FeedParserMissing(node)) GTEST_SKIP() << "python3-feedparser is not installed";
  const AdminResult on = RunAdminIn(node.path(), {"web", "on", "www", "--title=Caf\xC3\xA9 & Co",
                                                  "--base-url", "https://bbs.example.org/news"});
  ASSERT_EQ(0, on.exitStatus) << on.standardError;
  const std::vector<std::string> feed = ReadFeed(node, "www/feed.atom");
  ASSERT_EQ(4u, feed.size()) << node.Read("www/feed.atom");
  const std::vector<std::string> head = [&] {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t bar; (bar = feed[0].find('|', at)) != std::string::npos; at = bar + 1) {
      fields.push_back(feed[0].substr(at, bar - at));
    }
    fields.push_back(feed[0].substr(at));
    return fields;
  }();
  ASSERT_EQ(7u, head.size()) << feed[0];
  EXPECT_EQ("False", head[1]) << "the parser found the feed ill-formed";
  EXPECT_EQ("atom10", head[2]);
  EXPECT_TRUE(head[3].starts_with("urn:uuid:")) << head[3];
  EXPECT_EQ("Caf\xC3\xA9 & Co", head[4]);
  EXPECT_EQ(20u, head[5].size()) << head[5];  // 2026-12-26T05:00:00Z
  EXPECT_EQ("self=https://bbs.example.org/news/feed.atom alternate=https://bbs.example.org/news/",
            head[6]);

  const std::string today = TodayText();
  const std::string date =
      today.substr(6) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2) + "T12:00:00Z";
  // Newest first; CP437 as UTF-8, markup characters as they were typed.
  const std::string expected[] = {
      "|Caf\xC3\xA9 <&> \"quoted\"|John Smith|" + date + "|" + date +
          "|text/plain|Cr\xC3\xA8me br\xC3\xBCl\xC3\xA9"
          "e & <b>\\nline two",
      "|No poster|-|-|" + head[5] + "|text/plain|kept anonymous",
      "|Oldest|John Smith|" + date + "|" + date + "|text/plain|first line",
  };
  std::vector<std::string> ids;
  for (std::size_t entry = 0; entry < 3; ++entry) {
    SCOPED_TRACE(expected[entry]);
    const std::size_t bar = feed[entry + 1].find('|');
    ids.push_back(feed[entry + 1].substr(0, bar));
    EXPECT_TRUE(ids.back().starts_with("urn:uuid:")) << ids.back();
    EXPECT_EQ(expected[entry], feed[entry + 1].substr(bar));
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);

  // A post rebuilds both bulletins; the earlier articles keep their ids,
  // and so does the feed.
  PostArticle(node, "Newer", {"n"}, {"99"});
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "refresh"}).exitStatus);
  const std::vector<std::string> again = ReadFeed(node, "www/feed.atom");
  ASSERT_EQ(5u, again.size());
  EXPECT_EQ(feed[0].substr(0, feed[0].find("|20")), again[0].substr(0, again[0].find("|20")));
  for (std::size_t entry = 0; entry < 3; ++entry) {
    EXPECT_EQ(ids[entry], again[entry + 2].substr(0, again[entry + 2].find('|')));
  }
  // `feed` writes the same feed.
  const AdminResult written = RunAdminIn(node.path(), {"feed", "-o", "again.atom"});
  ASSERT_EQ(0, written.exitStatus) << written.standardError;
  const std::vector<std::string> same = ReadFeed(node, "again.atom");
  ASSERT_EQ(5u, same.size());
  for (std::size_t entry = 1; entry < 5; ++entry) {
    if (entry == 3) continue;  // the undated one takes the feed's time
    EXPECT_EQ(again[entry], same[entry]);
  }
}

// The page has no error and no warning in either validator.
TEST(AdminWeb, ThePageValidates) {
  TempDir node;
  MakeBoard(node);
  ASSERT_EQ(0,
            RunAdminIn(node.path(), {"web", "on", "www", "--title", "A <b> & \"c\""}).exitStatus);
  const std::string page = (node.path() / "www" / "index.html").string();
  bool checked = false;
  if (fs::exists("/usr/bin/tidy")) {
    const AdminResult tidy = RunAdminIn(node.path(), {"-q", "-e", page}, "/usr/bin/tidy");
    EXPECT_EQ(0, tidy.exitStatus) << tidy.standardError;
    EXPECT_EQ("", tidy.standardError);
    checked = true;
  } else {
    std::cout << "SKIPPED: tidy is not installed, so HTML Tidy does not check the page\n";
  }
  node.Write("check.py", kHtml5Check);
  const AdminResult strict =
      fs::exists(kPython)
          ? RunAdminIn(node.path(), {(node.path() / "check.py").string(), page}, kPython)
          : AdminResult{0, "no html5lib\n", ""};
  if (strict.standardOutput == "no html5lib\n") {
    std::cout << "SKIPPED: python3-html5lib is not installed, so its strict parser does not "
                 "check the page\n";
  } else {
    EXPECT_EQ("valid\n", strict.standardOutput) << strict.standardError;
    checked = true;
  }
  if (!checked) GTEST_SKIP() << "neither tidy nor python3-html5lib is installed";
}

// remove, restore and edit rewrite the files; with the web directory gone, the
// change is still made and the tool says what it could not write.
TEST(AdminWeb, EveryCommitOfTheToolRefreshesTheFilesAndAFailureKeepsTheChange) {
  TempDir node;
  MakeBoard(node);
  ASSERT_EQ(0, RunAdminIn(node.path(), {"backups", "on"}).exitStatus);
  EXPECT_EQ("web files off for ./NEWS (web on WEBDIR keeps them)\n",
            RunAdminIn(node.path(), {"web"}).standardOutput);
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "on", "www"}).exitStatus);
  const std::string page = node.Read("www/index.html");
  EXPECT_NE(std::string::npos, page.find("Oldest"));

  ASSERT_EQ(0, RunAdminIn(node.path(), {"remove", "3"}).exitStatus);
  EXPECT_EQ(std::string::npos, node.Read("www/index.html").find("Oldest"));
  EXPECT_EQ(std::string::npos, node.Read("www/feed.atom").find("Oldest"));
  std::string version;
  for (const std::string& name : node.Listing()) {
    if (name.starts_with("NEWS.BAK.") && name.ends_with(".ANS")) version = name.substr(9, 15);
  }
  ASSERT_FALSE(version.empty());
  ASSERT_EQ(0, RunAdminIn(node.path(), {"restore", version}).exitStatus);
  // The same articles again, from bulletins of another time.
  const auto articles = [](const std::string& html) { return html.substr(html.find("<title>")); };
  EXPECT_EQ(articles(page), articles(node.Read("www/index.html")));
  node.Write("NEW.TXT", "Oldest, corrected\nfirst line, corrected\n");
  ASSERT_EQ(0, RunAdminIn(node.path(), {"edit", "3", "--from", "NEW.TXT"}).exitStatus);
  EXPECT_NE(std::string::npos, node.Read("www/index.html").find("first line, corrected"));
  EXPECT_NE(std::string::npos, node.Read("www/feed.atom").find("Oldest, corrected"));

  fs::remove_all(node.path() / "www");
  const AdminResult removed = RunAdminIn(node.path(), {"remove", "1"});
  EXPECT_EQ(0, removed.exitStatus);
  EXPECT_EQ(std::string::npos, node.Read("NEWS.ANS").find("Caf"));
  // The removal is printed, not logged on standard error as well.
  EXPECT_TRUE(removed.standardError.starts_with(
      "corvanto-admin: the web page and feed were not refreshed (" +
      fs::canonical(node.path()).string() +
      "/www/index.html: No such file or directory); the bulletins are as they were committed\n"))
      << removed.standardError;

  EXPECT_EQ(0, RunAdminIn(node.path(), {"web", "off"}).exitStatus);
  EXPECT_EQ(0, RunAdminIn(node.path(), {"remove", "1"}).exitStatus);
  EXPECT_FALSE(fs::exists(node.path() / "NEWS.WEB"));
}

// The feed's ids are made from the board's key, drawn once: `web on` run
// again (a new title, a new address) keeps it, so a feed reader never sees
// the old articles as new ones.
TEST(AdminWeb, WebOnRunAgainKeepsTheFeedsIds) {
  TempDir node;
  MakeBoard(node);
  const auto ids = [&node] {
    std::vector<std::string> found;
    const std::string feed = node.Read("www/feed.atom");
    for (std::size_t at = feed.find("<id>"); at != std::string::npos;
         at = feed.find("<id>", at + 1)) {
      found.push_back(feed.substr(at, feed.find("</id>", at) - at));
    }
    return found;
  };
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "on", "www"}).exitStatus);
  const std::vector<std::string> first = ids();
  ASSERT_EQ(4u, first.size()) << node.Read("www/feed.atom");
  ASSERT_EQ(0, RunAdminIn(node.path(), {"web", "on", "www", "--title", "Another name", "--base-url",
                                        "https://bbs.example.org/"})
                   .exitStatus);
  EXPECT_NE(std::string::npos, node.Read("www/feed.atom").find("Another name"));
  EXPECT_EQ(first, ids());
}

// What the sysop may get wrong is refused with a word, and nothing changes:
// a command line the tool does not take with status 2, a directory that is
// not there or a board without the setting with 1; a dry run writes nothing.
TEST(AdminWeb, RefusesWhatCannotBeASetting) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* output;  // the start of standard error, or with status 0 of standard output
  };
  const Case cases[] = {
      {{"web", "on", "missing"}, 1, "corvanto-admin: the web directory /"},
      {{"web", "on", "www", "--base-url", "javascript:alert(1)"},
       2,
       "corvanto-admin: --base-url: the address must start with http:// or https://"},
      {{"web", "on", "www", "--base-url=https://x/\"><script>"},
       2,
       "corvanto-admin: --base-url: the address holds a blank, a control character or one of "
       "\" ' < > \\ `"},
      {{"web", "on", "www", "--title", "a\x1B[2Jb"},
       2,
       "corvanto-admin: --title: the title holds a control character"},
      {{"web", "on", "www", "--title", "next\xC2\x85line"},  // NEL, a C1 control
       2,
       "corvanto-admin: --title: the title holds a control character"},
      {{"web", "on", "www", "--title",
        "a\xC2\x9B"
        "2Jb"},  // CSI, a C1 control
       2,
       "corvanto-admin: --title: the title holds a control character"},
      {{"web", "on", "www", "--title", "\xFF"},
       2,
       "corvanto-admin: --title: the title is not UTF-8 text"},
      {{"web", "on"}, 2, "corvanto-admin: web on: which directory? (web on WEBDIR)"},
      {{"web", "refresh"},
       1,
       "corvanto-admin: web files are off for ./NEWS (web on WEBDIR keeps them)"},
      {{"--dry-run", "web", "on", "www"}, 0, "would keep the web files of ./NEWS in "},
      {{"feed", "-o", "news.atom", "--dry-run"},
       0,
       "would write the feed to news.atom (dry run: nothing changed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempDir node;
    fs::create_directory(node.path() / "www");
    node.Write("NEWS.ANS", Golden("worked-example/after", "NEWS.ANS"));
    const AdminResult run = RunAdminIn(node.path(), c.arguments);
    EXPECT_EQ(c.exitStatus, run.exitStatus);
    const std::string& told = c.exitStatus == 0 ? run.standardOutput : run.standardError;
    EXPECT_TRUE(told.starts_with(c.output)) << told;
    EXPECT_EQ((std::vector<std::string>{"NEWS.ANS", "www"}), node.Listing());
    EXPECT_TRUE(fs::is_empty(node.path() / "www"));
  }
}

}  // namespace
}  // namespace corvanto
