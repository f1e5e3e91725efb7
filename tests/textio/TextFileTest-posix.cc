#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/FaultyFileServices.h"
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

// Windows has no copy inside the system: it copies through reads and writes,
// the row without inside copies.
TEST(CopyBytes, CopiesTheSameBytesWithOrWithoutCopiesInsideTheSystem) {
  TempDir dir;
  std::string bytes;
  for (int line = 0; bytes.size() < 300 * 1024; ++line)
    bytes += "line " + std::to_string(line) + "\r\n";
  dir.Write("IN.TXT", bytes);
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    FaultyFileServices files;
    if (!inside) files.DeclineCopies();
    TextFile input = OpenInput("IN.TXT");
    TextFile output = OpenOutput("OUT.TXT");
    WriteText(output, "<");
    CopyBytes(input, 7, static_cast<std::int64_t>(bytes.size()) - 9, output);
    WriteText(output, ">");
    CloseFile(output);
    CloseFile(input);
    EXPECT_EQ("<" + bytes.substr(7, bytes.size() - 9) + ">", dir.Read("OUT.TXT"));
    EXPECT_EQ(inside ? 0u : 5u, files.CountOf("Read"));
    EXPECT_EQ("Input past end of file", StopMessageOf([&] {
                TextFile again = OpenInput("IN.TXT");
                TextFile out = OpenOutput("OUT.TXT");
                CopyBytes(again, 10, static_cast<std::int64_t>(bytes.size()), out);
              }));
  }
}

}  // namespace
}  // namespace corvanto
