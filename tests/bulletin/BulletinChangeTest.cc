#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "bulletin/BulletinScan.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

namespace corvanto {
namespace {

// A sysop's editor may keep a file's length (one letter typed over another)
// or its time of change (an editor or copy that keeps the old time): either
// one that moved is enough to tell that the scanned bulletin is gone.
TEST(WriteCarriedLines, StopsWhenEitherTheLengthOrTheTimeOfChangeMoved) {
  const std::string scanned = CrLfLines({"header", "", "A", "", "prompt"});
  struct Case {
    const char* name;
    std::string now;  // what stands there when the lines are copied
    std::chrono::seconds timeMoved;
    const char* message;
  };
  const Case cases[] = {
      {"as scanned", scanned, std::chrono::seconds(0), ""},
      {"the same length, a later time", CrLfLines({"header", "", "B", "", "prompt"}),
       std::chrono::seconds(5), "Permission denied"},
      {"the same length, an earlier time", CrLfLines({"header", "", "B", "", "prompt"}),
       std::chrono::seconds(-5), "Permission denied"},
      {"another length, the same time", CrLfLines({"header", "", "AB", "", "prompt"}),
       std::chrono::seconds(0), "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("NEWS.ANS", scanned);
    const std::filesystem::path file = dir.path() / "NEWS.ANS";
    // A time in whole seconds, which every system keeps exactly.
    const std::filesystem::file_time_type scannedTime(
        std::chrono::floor<std::chrono::seconds>(
            std::filesystem::last_write_time(file).time_since_epoch()) -
        std::chrono::seconds(60));
    std::filesystem::last_write_time(file, scannedTime);
    PreviousBulletin previous;
    std::size_t limit = 0;
    ScanPreviousBulletin("NEWS.ANS", 5, false, previous, limit);
    ASSERT_EQ(5u, limit);

    dir.Write("NEWS.ANS", c.now);
    std::filesystem::last_write_time(file, scannedTime + c.timeMoved);
    EXPECT_EQ(c.message, StopMessageOf([&] {
                TextFile carried = OpenOutput("CARRIED.TXT");
                WriteCarriedLines(carried, previous, limit);
                CloseFile(carried);
              }));
    if (std::string(c.message).empty()) {
      EXPECT_EQ(CrLfLines({"A", ""}), dir.Read("CARRIED.TXT"));
    }
  }
}

}  // namespace
}  // namespace corvanto
