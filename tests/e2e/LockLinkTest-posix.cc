// A lock file that is a symbolic link is neither followed nor created
// through: the run stops and the file it points to never comes to be.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/E2e.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

TEST(LockLink, IsRefusedAndNothingIsMadeWhereItPoints) {
  struct Case {
    const char* what;
    bool targetExists;
  };
  const Case cases[] = {{"a link to nothing", false}, {"a link to a file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    TempDir elsewhere;
    CopyFixture(node, "worked-example/before");
    if (c.targetExists) elsewhere.Write("TARGET", "kept\n");
    fs::create_symlink(elsewhere.path() / "TARGET", node.path() / "NEWS.LCK");
    const std::string answer = node.Read("CORVANTO.ASW");

    const ProgramResult run = RunDoorIn(node, {"5"});

    EXPECT_EQ(1, run.exitStatus);
    EXPECT_TRUE(run.standardOutput.ends_with(
        "Path/File access error in module CORVANTO at address 1600:0050\r\n"))
        << run.standardOutput;
    EXPECT_EQ(answer, node.Read("CORVANTO.ASW"));
    EXPECT_FALSE(node.Has("NEWS.ANS"));
    EXPECT_EQ(c.targetExists, elsewhere.Has("TARGET"));
    if (c.targetExists) {
      EXPECT_EQ("kept\n", elsewhere.Read("TARGET"));
    }
  }
}

}  // namespace
}  // namespace corvanto
