#include <gtest/gtest.h>

#include <string>

#include "platform/ChildProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

// What a program started with its output collected wrote, with its own
// exit status; one that cannot start writes nothing.
TEST(ChildProgram, CollectsTheOutputOfAProgramItRuns) {
  TempDir directory;
  struct Case {
    const char* name;
    std::string program;
    std::string tail;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"the door's version", CORVANTO_BINARY, "--version", 0, "corvanto 1.0\n"},
      {"a program that is not there", directory.path().string() + "/missing", "--version", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    EXPECT_EQ(c.status, RunChildProgram(c.program, directory.path().string(), c.tail,
                                        ChildStreams::OutputCaptured, &output));
    EXPECT_EQ(c.output, output);
  }
}

}  // namespace
}  // namespace corvanto
