// corvanto-post keeps the board's page and feed current: each post
// rewrites both where the sysop turned them on, and a refresh that fails
// leaves the post done and says why in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;

// A caller posts "Net meeting" into TXT, its web files in WWW; `spoil`
// runs after the setting is made and before the caller types.
struct PostedBoard {
  int exitStatus = -1;
  std::string screen;
  std::string log;
};

template <typename Spoil>
PostedBoard PostWithWebFiles(const TempDir& start, Spoil spoil) {
  TempDir temp;
  fs::create_directories(start.path() / "TXT");
  fs::create_directories(start.path() / "WWW");
  WriteBytes(start.path() / "DOOR32.SYS", Door32Sys("John McDonald"));
  const ProgramResult on =
      RunProgram(CORVANTO_ADMIN_BINARY, start.path(),
                 {"--textfiles", "TXT", "web", "on", "WWW", "--title", "Fresh BBS"});
  EXPECT_EQ(0, on.exitStatus) << on.standardOutput;
  spoil();
  const fs::path log = start.path() / "news.log";
  CallerOnTerminal caller(kPost,
                          {"--charset", "cp437", "--log", log.string(), "5", "/TXTFILES(TXT)"},
                          start.path(), {{"TMPDIR", temp.path().string()}});
  EXPECT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
  caller.Type("Net meeting\rAt the library at 7.\r/S\r");
  PostedBoard board;
  board.exitStatus = caller.ExitWithin(30);
  board.screen = caller.output();
  board.log = fs::exists(log) ? ReadBytes(log) : "";
  return board;
}

TEST(PostWeb, APostRewritesThePageAndTheFeed) {
  TempDir start;
  const PostedBoard board = PostWithWebFiles(start, [] {});
  ASSERT_EQ(0, board.exitStatus) << board.screen;
  const std::string page = ReadBytes(start.path() / "WWW" / "index.html");
  EXPECT_NE(std::string::npos, page.find("<title>Fresh BBS</title>"));
  EXPECT_NE(std::string::npos, page.find("Net meeting")) << page;
  EXPECT_NE(std::string::npos, page.find("At the library at 7.")) << page;
  const std::string feed = ReadBytes(start.path() / "WWW" / "feed.atom");
  EXPECT_NE(std::string::npos, feed.find("<title type=\"text\">Net meeting</title>")) << feed;
  EXPECT_NE(std::string::npos, feed.find("<name>John McDonald</name>")) << feed;
  EXPECT_EQ(std::string::npos, board.log.find("not refreshed")) << board.log;
}

// The page's place cannot take a file (the web directory is gone, or a
// directory stands where the page goes): the article is posted all the
// same, the caller is told nothing else, and the log says what failed.
TEST(PostWeb, ARefreshThatFailsLeavesThePostDoneAndIsLogged) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& start);
    const char* problem;
  };
  const Case cases[] = {
      {"the web directory is gone", [](const fs::path& start) { fs::remove_all(start / "WWW"); },
       "/WWW/index.html: No such file or directory"},
      {"a directory stands in the page's place",
       [](const fs::path& start) {
         fs::remove(start / "WWW" / "index.html");
         fs::create_directory(start / "WWW" / "index.html");
       },
       "/WWW/index.html: not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir start;
    const PostedBoard board = PostWithWebFiles(start, [&] { c.spoil(start.path()); });
    EXPECT_EQ(0, board.exitStatus) << board.screen;
    EXPECT_NE(std::string::npos, ReadBytes(start.path() / "TXT" / "NEWS.ANS").find("Net meeting"));
    EXPECT_NE(std::string::npos, board.log.find("corvanto-post[")) << board.log;
    EXPECT_NE(std::string::npos, board.log.find("the web page and feed were not refreshed (" +
                                                fs::canonical(start.path()).string() + c.problem +
                                                "); the bulletins are as they were committed"))
        << board.log;
    EXPECT_EQ(std::string::npos, board.screen.find("refreshed")) << board.screen;
    EXPECT_NE(std::string::npos, board.screen.find("The article is posted")) << board.screen;
  }
}

}  // namespace
}  // namespace corvanto
