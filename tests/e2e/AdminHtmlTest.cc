#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"
#include "platform/Files.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// The page of `html -o` is named as the door names its files: "\" between
// the parts, each existing part found without regard to case and kept in
// its own spelling, a new last part made as given.
struct PageCase {
  const char* name;
  Names before;  // files in TXT beside the bulletin, each holding "old page"
  const char* output;
  const char* written;  // the page's file in TXT afterwards ("" when it stops)
  Names after;          // TXT's entries afterwards
  const char* error;    // the end of the message on standard error, when it stops
};

const PageCase kPageCases[] = {
    {"a new page in the textfiles directory named in small letters",
     {},
     "txt\\news.html",
     "news.html",
     {"NEWS.ANS", "news.html"},
     ""},
    {"an old page replaced under its own spelling",
     {"NEWS.HTML"},
     "Txt\\News.Html",
     "NEWS.HTML",
     {"NEWS.ANS", "NEWS.HTML"},
     ""},
    {"what a killed write of the page left is cleared",
     {"news.html", "news.html.0123456789ABCDEF.TMP"},
     "txt\\news.html",
     "news.html",
     {"NEWS.ANS", "news.html"},
     ""},
    {"a directory that does not exist",
     {},
     "txt\\web\\news.html",
     "",
     {"NEWS.ANS"},
     "txt\\web\\news.html: @PATH@\n"},
    {"a directory in the page's place", {}, "txt", "", {"NEWS.ANS"}, "txt: not a file\n"},
};

TEST(AdminHtml, WritesThePageWhereTheDoorsNamesLeadAndNeverLeavesAPart) {
  for (const PageCase& row : kPageCases) {
    SCOPED_TRACE(row.name);
    TempDir node;
    fs::create_directory(node.path() / "TXT");
    node.Write("TXT/NEWS.ANS", Golden("worked-example/after", "NEWS.ANS"));
    for (const std::string& name : row.before) node.Write("TXT/" + name, "old page");
    const AdminResult shown = RunAdminIn(node.path(), {"--textfiles", "txt\\", "html"});
    ASSERT_EQ(0, shown.exitStatus) << shown.standardError;

    const AdminResult run =
        RunAdminIn(node.path(), {"--textfiles", "txt\\", "html", "-o", row.output});
    EXPECT_EQ(TempDirListing(node.path() / "TXT"), row.after);
    if (*row.written == '\0') {
      EXPECT_EQ(1, run.exitStatus);
      // The reason is the system's own.
      const std::string error = std::string(row.error);
      const std::size_t at = error.find("@PATH@");
      EXPECT_EQ(
          "corvanto-admin: " + (at == std::string::npos
                                    ? error
                                    : error.substr(0, at) + SystemWordsOf(FileFault::PathNotFound) +
                                          error.substr(at + 6)),
          run.standardError);
      continue;
    }
    EXPECT_EQ(0, run.exitStatus) << run.standardError;
    EXPECT_EQ("", run.standardOutput);
    EXPECT_EQ(shown.standardOutput, node.Read("TXT/" + std::string(row.written)));
  }
}

// An output that names a bulletin, under any spelling, is refused: only a
// commit under the board's lock replaces a bulletin.
TEST(AdminHtml, RefusesToWriteOverABulletin) {
  TempDir node;
  fs::create_directory(node.path() / "TXT");
  const std::string ansi = Golden("worked-example/after", "NEWS.ANS");
  node.Write("TXT/NEWS.ANS", ansi);
  node.Write("TXT/NEWS.ASC", "the ASCII news\r\n");
  struct Case {
    std::vector<std::string> command;
    const char* output;
    const char* bulletin;
    const char* what;
  };
  const Case cases[] = {
      {{"html"}, "txt\\news.ans", "NEWS.ANS", "page"},
      {{"feed"}, "TXT/../txt/News.Asc", "NEWS.ASC", "feed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // The directory in the disk's own spelling, which both systems show alike.
    std::vector<std::string> arguments = {"--textfiles", "TXT\\"};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    arguments.insert(arguments.end(), {"-o", c.output});
    const AdminResult run = RunAdminIn(node.path(), arguments);
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_EQ("corvanto-admin: " + std::string(c.output) + " is the bulletin " + Native("TXT\\") +
                  c.bulletin +
                  ", which only the door and the tool's changes replace, under the board's "
                  "lock: write the " +
                  c.what + " elsewhere (nothing was written)\n",
              run.standardError);
    EXPECT_EQ(ansi, node.Read("TXT/NEWS.ANS"));
    EXPECT_EQ("the ASCII news\r\n", node.Read("TXT/NEWS.ASC"));
    EXPECT_EQ((Names{"NEWS.ANS", "NEWS.ASC"}), TempDirListing(node.path() / "TXT"));
  }
}

// A page that is a symbolic link (into the web server's tree, say) is
// replaced where the link points, as a bulletin is; the link stays.
TEST(AdminHtml, ReplacesALinkedPageWhereTheLinkPoints) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir node;
  node.Write("NEWS.ANS", Golden("worked-example/after", "NEWS.ANS"));
  fs::create_directory(node.path() / "WWW");
  node.Write("WWW/NEWS.HTML", "old page");
  fs::create_symlink(fs::path("WWW") / "NEWS.HTML", node.path() / "NEWS.HTML");

  const AdminResult run = RunAdminIn(node.path(), {"html", "-o", "news.html"});
  ASSERT_EQ(0, run.exitStatus) << run.standardError;
  EXPECT_TRUE(fs::is_symlink(node.path() / "NEWS.HTML"));
  EXPECT_EQ(RunAdminIn(node.path(), {"html"}).standardOutput, node.Read("WWW/NEWS.HTML"));
  EXPECT_EQ((Names{"NEWS.HTML"}), TempDirListing(node.path() / "WWW"));
}

}  // namespace
}  // namespace corvanto
