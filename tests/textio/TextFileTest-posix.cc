#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

// Two names that differ only in case can both exist here, not on Windows.
TEST(DosNames, StopWhenTwoSpellingsMatchAndNoneExactly) {
  TempDir dir;
  dir.Write("news.ans", "A\r\n");
  dir.Write("NEWS.ANS", "B\r\n");
  EXPECT_EQ("Path/File access error", StopMessageOf([] { TextFile f = OpenInput("News.ans"); }));
  TextFile exact = OpenInput("NEWS.ANS");
  EXPECT_EQ(Text("B"), ReadLine(exact));
  CloseFile(exact);
}

// A drive letter names a unit that this system does not have.
TEST(OpenInput, GivesDeviceUnavailableForADriveLetter) {
  TempDir dir;
  EXPECT_EQ("Device unavailable", StopMessageOf([] { TextFile file = OpenInput("C:\\NEWS.ANS"); }));
}

// A name may hold a star here (not on Windows): the file of that very name
// is the one meant.
TEST(DeleteFile, DeletesAFileNamedWithAStarAlone) {
  TempDir dir;
  for (const char* name : {"*.ANS", "OTHER.ANS"}) dir.Write(name, "x");
  DeleteFile("*.ANS");
  EXPECT_EQ((std::vector<std::string>{"OTHER.ANS"}), dir.Listing());
}

}  // namespace
}  // namespace corvanto
