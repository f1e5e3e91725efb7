#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/FilePresent.h"
#include "support/StopCapture.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

TEST(FilePresent, KeepsOnlyFilesLongerThanOneByte) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no such file
    bool present;
  };
  const Case cases[] = {
      {"MISSING.ASW", nullptr, false}, {"EMPTY.ASW", "", false}, {"ONE.ASW", "A", false},
      {"LINEEND.ASW", "\r\n", true},   {"TWO.ASW", "AB", true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes) dir.Write(c.name, c.bytes);
    bool present = false;
    EXPECT_EQ("", StopMessageOf([&] { present = FilePresent(c.name); }));
    EXPECT_EQ(c.present, present);
    // A missing file is not created to be looked at; a short one is taken away.
    EXPECT_EQ(c.present, dir.Has(c.name));
    if (c.present) {
      EXPECT_EQ(c.bytes, dir.Read(c.name));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"LINEEND.ASW", "TWO.ASW"}), dir.Listing());
}

TEST(FilePresent, FindsAndDeletesAShortFileWhateverItsCase) {
  TempDir dir;
  dir.Write("news.ans", "A");
  dir.Write("news.asc", "AB");
  EXPECT_FALSE(FilePresent("NEWS.ANS"));
  EXPECT_TRUE(FilePresent("NEWS.ASC"));
  EXPECT_EQ((std::vector<std::string>{"news.asc"}), dir.Listing());
}

TEST(FilePresent, CountsLengthsPastThirtyTwoBits) {
  // Cut to 32 bits, 2 GB would be negative and 4 GB + 1 would be 1 byte:
  // both would be taken for short files and deleted.
  const std::uintmax_t lengths[] = {std::uintmax_t{1} << 31, (std::uintmax_t{1} << 32) + 1};
  TempDir dir;
  for (const std::uintmax_t length : lengths) {
    SCOPED_TRACE(length);
    dir.Write("NEWS.ANS", "");
    std::error_code error;
    fs::resize_file(dir.path() / "NEWS.ANS", length, error);  // sparse: no disk space taken
    if (error) GTEST_SKIP() << "cannot make a file of " << length << " bytes here";
    EXPECT_TRUE(FilePresent("NEWS.ANS"));
    EXPECT_EQ(length, fs::file_size(dir.path() / "NEWS.ANS"));
  }
}

TEST(FilePresent, StopsOnADirectoryOrAMissingDirectory) {
  TempDir dir;
  fs::create_directory(dir.path() / "CORVANTO.ASW");
  EXPECT_EQ("Path/File access error", StopMessageOf([] { (void)FilePresent("CORVANTO.ASW"); }));
  EXPECT_TRUE(fs::is_directory(dir.path() / "CORVANTO.ASW"));

  EXPECT_EQ("Path not found", StopMessageOf([] { (void)FilePresent("NOWHERE\\NEWS.ANS"); }));
  EXPECT_EQ((std::vector<std::string>{"CORVANTO.ASW"}), dir.Listing());
}

}  // namespace
}  // namespace corvanto
