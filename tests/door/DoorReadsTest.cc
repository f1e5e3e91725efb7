#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/DoorRun.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

// A bulletin of many blocks in the door's layout: a header, `count` small
// articles and a closing prompt.
std::string ManyArticles(int count) {
  std::string bytes = CrLfLines({"header", ""});
  for (int article = 0; article < count; ++article) {
    bytes +=
        CrLfLines({"\xB3 article " + std::to_string(article) + " of the board", "\xB3 body", ""});
  }
  return bytes + CrLfLines({"prompt"});
}

// The door reads each previous bulletin once: the scan that finds what is
// carried is the copy of it. Counted by the bytes the file calls gave, not
// by time.
TEST(DoorRun, ReadsEachPreviousBulletinOnce) {
  struct Case {
    const char* name;
    std::string bulletin;
  };
  const Case cases[] = {
      {"one block", ManyArticles(20)},
      {"many blocks", ManyArticles(12000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write("CORVANTO.ASW", CrLfLines({"Subject", "Body"}));
    node.Write("NEWS.ANS", c.bulletin);
    node.Write("NEWS.ASC", c.bulletin);
    FaultyFileServices counting;
    ASSERT_EQ(0, RunDoor("99999"));
    const auto length = static_cast<std::int64_t>(c.bulletin.size());
    EXPECT_EQ(length, counting.BytesReadFrom(".\\NEWS.ANS"));
    EXPECT_EQ(length, counting.BytesReadFrom(".\\NEWS.ASC"));
    EXPECT_GT(node.Read("NEWS.ANS").size(), c.bulletin.size());
  }
}

}  // namespace
}  // namespace corvanto
