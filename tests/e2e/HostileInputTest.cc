/*
 * Feeds the door odd bytes, overlong lines, directories in place of files and symbolic links, and
 * checks that each run either posts correctly or stops with a named message. The large table
 * starts every case from the same good node, lets the case spoil one part of it, and then follows
 * one of two sets of checks, chosen by whether a message is expected. The smaller tests after it
 * look closely at single results: the exact box text, a subject of the greatest length, and a
 * bulletin reached through a link.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/E2e.h"
#include "textio/Text.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::string kOldAnsi =
    "\x0C"
    "header\r\n\r\n old article\r\n\r\nprompt\r\n";
const std::string kOldAscii =
    "\x0C"
    "header\r\n\r\n old ascii\r\n\r\nprompt\r\n";

std::string EveryByte() {
  std::string bytes;
  // 1Ah ends the text wherever it stands, so it is left out of the loop and added once at the end:
  // 255 other bytes, then the mark, 256 in all.
  for (int code = 0; code < 256; ++code) {
    if (code != 0x1A) bytes += static_cast<char>(code);
  }
  return bytes + "\x1A";  // the end mark last, so every other byte is read
}

// The new article's lines in the ASCII bulletin, from the frame's top to its
// bottom, hold no byte below 20h.
void ExpectCleanBox(const std::string& ascii) {
  const std::vector<std::string> lines = SplitLines(ascii);
  ASSERT_GE(lines.size(), 7u);
  // Index 3 is the top of the frame, and the first empty line after it ends the article. The size
  // check above keeps a short bulletin from passing with nothing examined.
  for (std::size_t index = 3; index < lines.size() && !lines[index].empty(); ++index) {
    SCOPED_TRACE(index + 1);
    // The byte must be unsigned: where char is signed, frame characters such as C4h would be
    // negative and fail the comparison.
    for (unsigned char byte : lines[index]) EXPECT_GE(byte, 0x20);
  }
}

TEST(HostileInput, EachGetsACorrectRunOrAClearStop) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> tail;
    const char* message;  // "" for a correct run
  };
  // One byte more than a Text may hold, so 32768. The test of a huge subject below uses exactly
  // 32767, which must still be posted.
  const std::string huge(Text::kMaxLength + 1, 'x');
  const Case cases[] = {
      {"every byte value in the answer file",
       [](const TempDir& n) { n.Write("CORVANTO.ASW", "Subject\r\n" + EveryByte()); },
       {},
       ""},
      {"every byte value in the names of the drop file",
       [](const TempDir& n) {
         n.Write("DORINFO1.DEF", DropFile(EveryByte().substr(0x20, 60), "\x1B[2J\x0C\x01\x08"));
       },
       {},
       ""},
      {"an answer line over 32767 bytes",
       [&](const TempDir& n) { n.Write("CORVANTO.ASW", "Subject\r\n" + huge + "\r\n"); },
       {},
       "Illegal function call"},
      {"a drop file line over 32767 bytes",
       [&](const TempDir& n) { n.Write("DORINFO1.DEF", DropFile(huge, "SMITH")); },
       {},
       "Illegal function call"},
      {"an answer file that starts with 1Ah",
       [](const TempDir& n) {
         n.Write("CORVANTO.ASW",
                 "\x1A"
                 "Subject\r\n");
       },
       {},
       "Input past end of file"},
      {"an answer file that is a directory",
       [](const TempDir& n) {
         // The good file written for every case has to go first, as a directory or link cannot be
         // made under a name in use.
         fs::remove(n.path() / "CORVANTO.ASW");
         fs::create_directory(n.path() / "CORVANTO.ASW");
       },
       {},
       "Path/File access error"},
      {"a drop file that is a directory",
       [](const TempDir& n) {
         fs::remove(n.path() / "DORINFO1.DEF");
         fs::create_directory(n.path() / "DORINFO1.DEF");
       },
       {},
       "Path/File access error"},
      {"a textfiles directory that is a file",
       [](const TempDir& n) { n.Write("TXT", "a file"); },
       {"/TXTFILES(TXT)"},
       "Path not found"},
      {"an answer file that is a link to a file",
       [](const TempDir& n) {
         n.Write("ELSEWHERE.TXT", "Linked subject\r\nBody\r\n");
         fs::remove(n.path() / "CORVANTO.ASW");
         fs::create_symlink("ELSEWHERE.TXT", n.path() / "CORVANTO.ASW");
       },
       {"/NOKILL"},
       ""},
      {"a dangling link as the drop file",
       [](const TempDir& n) {
         fs::remove(n.path() / "DORINFO1.DEF");
         fs::create_symlink("NOWHERE.DEF", n.path() / "DORINFO1.DEF");
       },
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir node;
    node.Write("CORVANTO.ASW", "Subject\r\nBody\r\n");
    node.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    node.Write("NEWS.ANS", kOldAnsi);
    node.Write("NEWS.ASC", kOldAscii);
    try {
      c.prepare(node);
    } catch (const fs::filesystem_error&) {
      // Where links work, the error has some other cause and must fail the test. Elsewhere only
      // this case is skipped and the loop goes on.
      if (SymbolicLinksWork()) throw;
      std::cout << "skipped \"" << c.what << "\": " << kNoSymbolicLinks << "\n";
      continue;
    }
    // The state is recorded after the case has changed the node, so the comparison is with what
    // the door itself met. Content is compared only for a regular file; for a directory the
    // listing has to do.
    const bool answerIsFile = fs::is_regular_file(node.path() / "CORVANTO.ASW");
    const std::string answer = node.Read("CORVANTO.ASW");
    const Names before = node.Listing();

    const ProgramResult run = RunDoorIn(node, c.tail);
    Names after = node.Listing();
    if (*c.message) {
      EXPECT_EQ(1, run.exitStatus);
      EXPECT_NE(std::string::npos,
                run.standardOutput.find("\r\n" + std::string(c.message) + " in module CORVANTO"))
          << run.standardOutput;
      EXPECT_EQ(kOldAnsi, node.Read("NEWS.ANS"));
      EXPECT_EQ(kOldAscii, node.Read("NEWS.ASC"));
      if (answerIsFile) {
        EXPECT_EQ(answer, node.Read("CORVANTO.ASW"));
      }
      std::erase(after, "NEWS.LCK");
      EXPECT_EQ(before, after);
      continue;
    }
    EXPECT_EQ(0, run.exitStatus) << run.standardOutput;
    // A correct run must also carry the old articles into both new bulletins, not just write a
    // clean box.
    ExpectCleanBox(node.Read("NEWS.ASC"));
    EXPECT_NE(std::string::npos, node.Read("NEWS.ASC").find(" old ascii\r\n"));
    EXPECT_NE(std::string::npos, node.Read("NEWS.ANS").find(" old article\r\n"));
  }
}

TEST(HostileInput, CallerControlBytesBecomeBlanksAndTheBoxStillCloses) {
  TempDir node;
  // The literal is split after \x01 because the "d" that follows is a hex digit and would be taken
  // into the escape.
  node.Write("CORVANTO.ASW",
             "Sub\x1B[5mj\x0C\r\nBo\x01"
             "dy\x08\tline\r\n");
  node.Write("DORINFO1.DEF", DropFile("JO\x1BHN", "SMI\tTH"));
  ASSERT_EQ(0, RunDoorIn(node, {}).exitStatus);
  const std::vector<std::string> ascii = SplitLines(node.Read("NEWS.ASC"));
  // Each control byte becomes one blank and the printable rest of the escape sequence stays, so
  // ESC [5m shows as " [5m".
  EXPECT_EQ("     \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4  Sub [5mj  \xC3",
            ascii[3].substr(0, 29));
  // Three control bytes give three blanks: one for 01h, then two for 08h and the tab, which is not
  // expanded to a tab stop.
  EXPECT_EQ("     \xB3 Bo dy  line", ascii[5].substr(0, 18));
  // Only the first letter of each name is a capital; the letter after a blanked byte stays small.
  EXPECT_NE(std::string::npos, ascii[7].find("Posted by Jo hn Smi th on "));
  // Equal widths from the top of the frame to its bottom show that replacing bytes did not shift
  // the right edge.
  for (std::size_t index = 3; index <= 8; ++index) EXPECT_EQ(74u, ascii[index].size());
}

TEST(HostileInput, AHugeSubjectIsPostedAndCarriedOverByTheNextRun) {
  TempDir node;
  node.Write("CORVANTO.ASW", std::string(Text::kMaxLength, 'S') + "\r\nBody\r\n");
  ASSERT_EQ(0, RunDoorIn(node, {}).exitStatus);
  node.Write("CORVANTO.ASW", "Next\r\nBody\r\n");
  // This run has to read back the bulletin that now holds the huge subject, and must carry it over
  // uncut.
  const ProgramResult next = RunDoorIn(node, {});
  EXPECT_EQ(0, next.exitStatus) << next.standardOutput;
  EXPECT_NE(std::string::npos, node.Read("NEWS.ANS").find(std::string(Text::kMaxLength, 'S')));
}

TEST(HostileInput, ABulletinThatIsALinkIsReplacedWhereItPoints) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir node;
  CopyFixture(node, "worked-example/before");
  fs::create_directory(node.path() / "SHOWN");
  node.Write("SHOWN/news.ans", kOldAnsi);
  fs::create_symlink("SHOWN/news.ans", node.path() / "NEWS.ANS");
  ASSERT_EQ(0, RunDoorIn(node, {}).exitStatus);
  // Replacing the file by its name in the node would turn the link into a plain file and leave the
  // target old, so both the link and the target's text are checked.
  EXPECT_TRUE(fs::is_symlink(node.path() / "NEWS.ANS"));
  EXPECT_NE(std::string::npos, node.Read("SHOWN/news.ans").find("Hello"));
  EXPECT_NE(std::string::npos, node.Read("SHOWN/news.ans").find(" old article\r\n"));
  // No temporary or lock file may remain beside the target.
  EXPECT_EQ((Names{"news.ans"}), TempDirListing(node.path() / "SHOWN"));
}

}  // namespace
}  // namespace corvanto
