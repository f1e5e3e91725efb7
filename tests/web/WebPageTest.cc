/*
 * Writes bulletins held in memory out as HTML and searches the page text for what must and must
 * not be there. Each test puts NEWS.ANS into a MemoryFileServices, has WriteBoardPage read it by
 * name, and gathers the page in a StringSink. WriteBoardPage is not handed the services, so they
 * must exist before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/MemoryFileServices.h"
#include "web/WebPage.h"

namespace corvanto {
namespace {

std::string Esc(const std::string& sequence) { return "\x1B[" + sequence; }

class StringSink final : public ByteSink {
 public:
  void Put(std::string_view bytes) override { text += bytes; }
  std::string text;
};

// The page shows the articles alone: the banner and its Stop/Pause prompt,
// the closing prompt and the host's waits stay out.
TEST(BoardPage, DrawsEachRunOfTheArticlesInItsColoursWithoutThePrompts) {
  MemoryFileServices files;
  // The article is bold yellow on blue, then bold white on the same blue. After the reset, "<" and
  // D9h are drawn and wiped again by backspace, blank, backspace for each, so neither may reach
  // the page.
  ASSERT_TRUE(files.Put("NEWS.ANS", "\x0C\x05" + Esc("1;32m") +
                                        "Corvanto by Marbelthorn   Press [S] to Stop or [P] "
                                        "to Pause\r\n\r\n" +
                                        Esc("1;44;33m") + "\xB3" + Esc("37m") + "<a&b>" +
                                        Esc("0m") + "<\xD9\x01\x08 \x08\x08 \x08\r\n\r\n" +
                                        Esc("35m") + "Press [Enter] to Continue: \x01\r\n"));
  StringSink page;
  PageOptions options;
  options.title = "Fresh & <Old>";
  options.feedLink = "feed.atom";
  WriteBoardPage("NEWS.ANS", options, page);
  // Colour 33 with bold becomes f11, 37 with bold f15, and b4 stays for both since only the
  // foreground changed. B3h comes out as the UTF-8 bytes E2 94 82.
  EXPECT_NE(std::string::npos, page.text.find("<pre class=\"screen\"><span id=\"a-")) << page.text;
  EXPECT_NE(std::string::npos,
            page.text.find("\"></span><span class=\"f11 b4\">\xE2\x94\x82</span>"
                           "<span class=\"f15 b4\">&lt;a&amp;b&gt;</span>\n</pre>"))
      << page.text;
  // The banner and the closing prompt both contain "Press", so one search covers the two.
  EXPECT_EQ(std::string::npos, page.text.find("Press")) << page.text;
  EXPECT_NE(std::string::npos, page.text.find(".f11 { color: #FFFF55; }"));
  EXPECT_NE(std::string::npos, page.text.find(".b4 { background: #0000AA; }"));
  EXPECT_NE(std::string::npos, page.text.find("<title>Fresh &amp; &lt;Old&gt;</title>"));
  EXPECT_NE(std::string::npos, page.text.find("<h1>Fresh &amp; &lt;Old&gt;</h1>"));
  EXPECT_NE(std::string::npos,
            page.text.find("<link rel=\"alternate\" type=\"application/atom+xml\""));
}

// A long bulletin goes out as it is read: the screen never holds more
// than a page of rows, and every row comes out once, in order.
TEST(BoardPage, ShowsEveryRowOfALongBulletinOnce) {
  MemoryFileServices files;
  std::string bulletin = "Title\r\n\r\n";
  for (int row = 0; row < 5000; ++row) bulletin += "row " + std::to_string(row) + "\r\n";
  bulletin += "\r\nPress [Enter] to Continue: \x01\r\n";
  ASSERT_TRUE(files.Put("NEWS.ANS", bulletin));
  StringSink page;
  PageOptions options;
  options.title = "T";
  WriteBoardPage("NEWS.ANS", options, page);
  std::size_t at = 0;
  for (int row = 0; row < 5000; ++row) {
    // The closing tag is part of the search, so that "row 1" is not found in "row 10".
    const std::string text = ">row " + std::to_string(row) + "</span>\n";
    const std::size_t found = page.text.find(text, at);
    ASSERT_NE(std::string::npos, found) << row;
    // Each search starts behind the row before it, so a row out of order is not found.
    at = found + text.size();
  }
  EXPECT_EQ(std::string::npos, page.text.find("Press"));
}

}  // namespace
}  // namespace corvanto
