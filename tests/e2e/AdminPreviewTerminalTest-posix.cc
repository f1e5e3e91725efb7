#include <gtest/gtest.h>

#include <string>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

// `corvanto-admin preview` on a pseudo-terminal that is its standard input
// and output, as in the sysop's shell.
class PreviewOnTerminal : public ProgramOnTerminal {
 public:
  explicit PreviewOnTerminal(const TempDir& node)
      : ProgramOnTerminal(CORVANTO_ADMIN_BINARY, node.path(), {"preview", "--ascii"}) {}
  // Presses Enter until the preview goes on, as `wentOn` tells within a
  // moment: each wait empties what was typed before it, as the door's key
  // wait does, so a key that comes while the preview is still drawing is
  // not taken and the caller presses again.
  template <typename WentOn>
  bool PressEnterUntil(WentOn wentOn) {
    for (int press = 0; press < 60; ++press) {
      if (!Type('\r')) return false;
      if (wentOn()) return true;
    }
    return false;
  }
};

// The preview stops where the host would wait for the caller's Enter, and
// goes on at a key, the pause's "<┘" rubbed out as the caller sees it.
TEST(AdminPreview, WaitsOnTheSysopsTerminalWhereTheHostWaitsForEnter) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostArticle(node, "Earlier article", {"e"}, {"99", "/ENTERALL"});
  PostArticle(node, "Later article", {"l"}, {"99", "/ENTERALL"});
  PreviewOnTerminal preview(node);
  ASSERT_TRUE(preview.WaitForText("<\xE2\x94\x98", 10))
      << preview.output();  // <┘ at the first wait
  // Nothing past the first wait yet.
  EXPECT_FALSE(preview.WaitForText("Earlier article", 0.5)) << preview.output();
  EXPECT_NE(std::string::npos, preview.output().find("Later article"));
  ASSERT_TRUE(preview.PressEnterUntil([&] { return preview.WaitForText("Earlier article", 0.5); }))
      << preview.output();
  int status = -1;
  EXPECT_TRUE(preview.PressEnterUntil([&] { return (status = preview.ExitWithin(0.5)) >= 0; }))
      << preview.output();
  EXPECT_EQ(0, status);
  // The row of each wait is drawn again without the pause's glyphs.
  const std::string& shown = preview.output();
  const std::size_t redrawn = shown.find("\r", shown.find("<\xE2\x94\x98"));
  ASSERT_NE(std::string::npos, redrawn);
  EXPECT_EQ(std::string::npos,
            shown.substr(redrawn, shown.find('\n', redrawn) - redrawn).find("<"));
}

}  // namespace
}  // namespace corvanto
