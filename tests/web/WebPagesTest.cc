#include <gtest/gtest.h>

#include <string>

#include "support/MemoryFileServices.h"
#include "web/WebPages.h"

namespace corvanto {
namespace {

std::string Bulletin(int newest) {
  std::string bytes = "News\r\n\r\n";
  for (int number = newest; number >= 1; --number) {
    bytes += "Article " + std::to_string(number) + "\r\n\r\n";
  }
  return bytes + "Press [Enter] to Continue: \x01\r\n";
}

std::string Read(MemoryFileServices& files, const std::string& name) {
  std::string bytes;
  EXPECT_EQ(FileFault::None, ReadRange(files, name, 0, 1 << 20, bytes));
  return bytes;
}

// A refresh after a post reads the head of the bulletin, and writes nothing
// from it when a bulletin was replaced meanwhile (another node's commit): it
// asks to be run again, and then shows the bulletin as it stands.
TEST(WebPages, ABulletinReplacedWhileItWasReadIsReadAgainBeforeAnythingIsWritten) {
  MemoryFileServices files;
  ASSERT_EQ(FileFault::None, files.MakeDirectory("/www"));
  ASSERT_TRUE(files.Put("NEWS.ANS", Bulletin(3)));
  bool standing = true;
  RefreshInput input;
  input.setting = {"/www/", "Board", "", "0123456789abcdef0123456789abcdef"};
  input.bulletin = "NEWS.ANS";
  input.shown = "ANSI";
  input.length = static_cast<std::int64_t>(Bulletin(3).size());
  input.stamp = "first";
  input.unchanged = [&standing] { return standing; };
  ASSERT_EQ("", WritePages(files, input).problem);
  const std::string page = Read(files, "/www/index.html");
  ASSERT_NE(std::string::npos, page.find("Article 3"));

  ASSERT_TRUE(files.Put("NEWS.ANS", Bulletin(4)));
  input.length = static_cast<std::int64_t>(Bulletin(4).size());
  input.stamp = "second";
  standing = false;  // replaced again while it was read
  const RefreshDone replaced = WritePages(files, input);
  EXPECT_TRUE(replaced.again);
  EXPECT_EQ(page, Read(files, "/www/index.html"));
  EXPECT_EQ("first", StateStamp(files, "/www/"));

  standing = true;
  const RefreshDone done = WritePages(files, input);
  EXPECT_FALSE(done.again);
  EXPECT_EQ("", done.problem);
  EXPECT_NE(std::string::npos, Read(files, "/www/index.html").find("Article 4"));
  EXPECT_EQ("second", StateStamp(files, "/www/"));
}

// An article posted again just as it was stands twice on top: the refresh
// takes it for one new article, and the newest page grows by it alone, as
// after any post, instead of every page being written again.
TEST(WebPages, AnArticlePostedTwiceIsOneNewArticle) {
  MemoryFileServices files;
  ASSERT_EQ(FileFault::None, files.MakeDirectory("/www"));
  ASSERT_TRUE(files.Put("NEWS.ANS", Bulletin(45)));
  RefreshInput input;
  input.setting = {"/www/", "Board", "", "0123456789abcdef0123456789abcdef"};
  input.bulletin = "NEWS.ANS";
  input.shown = "ANSI";
  input.length = static_cast<std::int64_t>(Bulletin(45).size());
  input.stamp = "first";
  ASSERT_EQ("", WritePages(files, input).problem);
  const auto anchors = [&files] {
    const std::string page = Read(files, "/www/index.html");
    std::size_t count = 0;
    for (std::size_t at = page.find("<span id=\"a-"); at != std::string::npos;
         at = page.find("<span id=\"a-", at + 1)) {
      ++count;
    }
    return count;
  };
  ASSERT_EQ(20u, anchors());  // the newest 20; the 25 older ones on two pages

  std::string again = Bulletin(45);
  again.insert(again.find("Article 45"), "Article 45\r\n\r\n");
  ASSERT_TRUE(files.Put("NEWS.ANS", again));
  input.length = static_cast<std::int64_t>(again.size());
  input.stamp = "second";
  ASSERT_EQ("", WritePages(files, input).problem);
  EXPECT_EQ(21u, anchors());
}

}  // namespace
}  // namespace corvanto
