#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Console.h"
#include "platform/Process.h"
#include "support/TempDir.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLogFile("");
    SetLogProgram("corvanto");
  }
  TempDir dir_;
};

// Each line is appended whole to what the file held, named by program and
// process, with nothing in the text able to start a line of its own.
TEST_F(LogFileTest, AppendsOneWholeLinePerCallAfterWhatWasThere) {
  dir_.Write("NEWS.LOG", "an earlier line\n");
  SetLogProgram("corvanto-post");
  SetLogFile("news.log");  // a DOS name: found without regard to case
  LogLine("posted");
  LogLine("a\r\nforged line\x1B[2J");
  const std::string log = dir_.Read("NEWS.LOG");
  const std::string tag = " corvanto-post[" + std::to_string(ProcessId()) + "]: ";
  const std::string end(NativeLineEnd());
  ASSERT_EQ(0u, log.rfind("an earlier line\n", 0)) << log;
  const std::size_t first = log.find(tag + "posted" + end);
  const std::size_t second = log.find(tag + "a??forged line?[2J" + end);
  EXPECT_NE(std::string::npos, first) << log;
  EXPECT_NE(std::string::npos, second) << log;
  EXPECT_LT(first, second);
  EXPECT_EQ(3, std::count(log.begin(), log.end(), '\n')) << log;
}

// A log file that cannot be written never stops the program.
TEST_F(LogFileTest, AFileInAMissingDirectoryIsLeftAlone) {
  SetLogFile("MISSING\\NEWS.LOG");
  LogLine("posted");
  LogLine("posted again");
  EXPECT_FALSE(dir_.Has("MISSING"));
}

TEST(CallerTextForLog, ShowsCp437AsUtf8AndControlBytesAsQuestionMarks) {
  EXPECT_EQ("\"Caf\xC3\xA9 \xE2\x95\x90?\"", CallerTextForLog("Caf\x82 \xCD\x1B"));
}

// A program's screen as the sysop reads it: one line for each line with
// text, colours left out, nothing that could move the reader's terminal.
TEST(LogProgramOutput, GivesEachScreenLineWithTextWithoutItsColours) {
  std::string log;
  UseLogCapture(&log);
  LogProgramOutput("the door's output",
                   "\r\n\x1B[0m\x1B[32mBanner \xCD\x1B[0m\r\n\x1B[32mRetain 5 "
                   "\x1B[35mReading \x1B[31mDone\x1B[0m\r\n  \r\nfile calls: 9\x07\nlast\x1B[");
  UseLogCapture(nullptr);
  EXPECT_EQ(
      "the door's output: Banner \xE2\x95\x90\n"
      "the door's output: Retain 5 Reading Done\n"
      "the door's output: file calls: 9?\n"
      "the door's output: last\n",
      log);
}

}  // namespace
}  // namespace corvanto
