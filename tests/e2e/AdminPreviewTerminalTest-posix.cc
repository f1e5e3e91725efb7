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
  void Press(char key) { ASSERT_TRUE(Type(key)); }
  int Wait() { return ExitWithin(30); }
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
  preview.Press('\r');
  ASSERT_TRUE(preview.WaitForText("Earlier article", 10)) << preview.output();
  preview.Press('\r');
  EXPECT_EQ(0, preview.Wait());
  // The row of each wait is drawn again without the pause's glyphs.
  const std::string& shown = preview.output();
  const std::size_t redrawn = shown.find("\r", shown.find("<\xE2\x94\x98"));
  ASSERT_NE(std::string::npos, redrawn);
  EXPECT_EQ(std::string::npos,
            shown.substr(redrawn, shown.find('\n', redrawn) - redrawn).find("<"));
}

}  // namespace
}  // namespace corvanto
