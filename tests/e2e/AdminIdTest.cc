#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "e2e/AdminE2e.h"

namespace corvanto {
namespace {

// An article without posted-by rows holds no date, so the door writes the
// same box for it on any day: its id is fixed.
void PostPinnedArticle(const TempDir& node) {
  PostArticle(node, "Pinned", {"The id of this article stays the same"}, {"99", "/NOPOST"});
}

constexpr const char* kPinnedId = "06ed02fa";

// Sysops' scripts keep ids from one run of the tool to the next, and from
// one version of it to the next: the id of a given article never changes.
TEST(AdminIds, AreTheSameForTheSameArticleInEveryVersion) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostPinnedArticle(node);
  const AdminResult list = RunAdminIn(node.path(), {"list", "--json"});
  ASSERT_EQ(0, list.exitStatus) << list.standardError;
  EXPECT_NE(std::string::npos,
            list.standardOutput.find(std::string("\"id\": \"") + kPinnedId + "\""))
      << list.standardOutput;
}

// The id as `show` gives it, in lower case, and the same id spelt otherwise.
TEST(AdminIds, AreTakenWithoutRegardToCase) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
  PostPinnedArticle(node);
  PostArticle(node, "Another", {"Kept"}, {"99"});
  const AdminResult byNumber = RunAdminIn(node.path(), {"show", "2"});
  ASSERT_EQ(0, byNumber.exitStatus) << byNumber.standardError;
  const std::size_t at = byNumber.standardOutput.find("Id:      @");
  ASSERT_NE(std::string::npos, at) << byNumber.standardOutput;
  const std::string lower = byNumber.standardOutput.substr(at + 10, 8);
  std::string upper = lower, mixed = lower;
  for (std::size_t index = 0; index < lower.size(); ++index) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(lower[index])));
    upper[index] = letter;
    if (index % 2 == 1) mixed[index] = letter;
  }
  ASSERT_NE(lower, upper) << "the id has no letter to spell otherwise";
  for (const std::string& id : {lower, upper, mixed}) {
    SCOPED_TRACE(id);
    const AdminResult shown = RunAdminIn(node.path(), {"show", "@" + id});
    EXPECT_EQ(0, shown.exitStatus) << shown.standardError;
    EXPECT_EQ(byNumber.standardOutput, shown.standardOutput);
  }
  const AdminResult removed = RunAdminIn(node.path(), {"remove", "@" + upper});
  EXPECT_EQ(0, removed.exitStatus) << removed.standardError;
  const AdminResult left = RunAdminIn(node.path(), {"list", "--json"});
  EXPECT_EQ(std::string::npos, left.standardOutput.find(lower)) << left.standardOutput;
  EXPECT_NE(std::string::npos, left.standardOutput.find("\"subject\": \"Another\""))
      << left.standardOutput;
}

}  // namespace
}  // namespace corvanto
