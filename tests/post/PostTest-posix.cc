// corvanto-post as a host runs it: on a pseudo-terminal with a scripted
// caller, the built door beside it (or a stand-in that keeps what it was
// handed), in a start directory of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "post/PostRun.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kCaptureDoor = CORVANTO_CAPTURE_DOOR;
const std::string kArticleKeys = "Net meeting\rAt the library at 7.\rBring modems.\r/S\r";

struct Posted {
  int status;
  std::string screen;
};

// A host's start directory and the temporary directory its programs get.
class Host {
 public:
  Host() { fs::create_directories(start_.path() / "TXT"); }

  const fs::path& start() const { return start_.path(); }
  const fs::path& temp() const { return temp_.path(); }

  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((start() / name).parent_path());
    WriteBytes(start() / name, bytes);
  }

  CallerOnTerminal::Environment Environment(CallerOnTerminal::Environment more = {}) const {
    more.emplace_back("TMPDIR", temp().string());
    return more;
  }

  // Starts corvanto-post, waits for the subject prompt, types `keys` and
  // waits for the end.
  Posted Post(const std::vector<std::string>& arguments, const std::string& keys,
              CallerOnTerminal::Environment more = {}) const {
    CallerOnTerminal caller(kPost, arguments, start(), Environment(std::move(more)));
    if (!caller.WaitForText("Subject: ", 10)) return {-2, caller.output()};
    caller.Type(keys);
    return {caller.ExitWithin(30), caller.output()};
  }

  std::string Bulletin() const { return ReadBytes(start() / "TXT" / "NEWS.ASC"); }

 private:
  TempDir start_;
  TempDir temp_;
};

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Post, EachHostsDropFileGivesTheRightPoster) {
  struct Case {
    const char* name;
    const char* file;  // where the host writes it, under the start directory
    std::string bytes;
    std::vector<std::string> options;
    const char* poster;
  };
  const Case cases[] = {
      {"DOOR32.SYS, real name", "drop/node1/DOOR32.SYS", Door32Sys(),
       {"--dropfile", "drop/node1/DOOR32.SYS"}, "John Smith"},
      {"DOOR32.SYS, handle", "drop/node1/DOOR32.SYS", Door32Sys(),
       {"--dropfile", "drop/node1/DOOR32.SYS", "--poster", "handle"}, "Sparky"},
      {"DOOR32.SYS without a real name", "drop/node1/DOOR32.SYS", Door32Sys("", "SPARKY"),
       {"--dropfile", "drop/node1/DOOR32.SYS"}, "Sparky"},
      {"door32.sys, LF alone, in the start directory", "door32.sys",
       Door32Sys("John Smith", "SPARKY", "\n"), {}, "John Smith"},
      {"ENiGMA's DORINFO1.DEF", "drop/node1/DORINFO1.DEF", EnigmaDorInfo(),
       {"--dropfile", "drop/node1/DORINFO1.DEF"}, "John"},
      {"ENiGMA's DORINFO1.DEF in the start directory", "DORINFO1.DEF", EnigmaDorInfo(), {},
       "John"},
      {"ENiGMA, node 10", "DORINFO0.DEF", EnigmaDorInfo(), {}, "John"},
      {"ENiGMA, node 11", "DORINFOa.DEF", EnigmaDorInfo(), {}, "John"},
      {"Synchronet, native door, LF alone", "node1/DORINFO1.DEF", SynchronetDorInfo("\n"),
       {"--dropfile", "node1/DORINFO1.DEF"}, "John Smith"},
      {"Synchronet, in the start directory", "DORINFO1.DEF", SynchronetDorInfo("\r\n"), {},
       "John Smith"},
      {"Synchronet, node 2", "DORINFO2.DEF", SynchronetDorInfo("\r\n"), {}, "John Smith"},
      {"Synchronet, node 10", "DORINFOA.DEF", SynchronetDorInfo("\n"), {}, "John Smith"},
      {"Synchronet, lower-case name", "dorinfo1.def", SynchronetDorInfo("\n"), {}, "John Smith"},
      {"WWIV, alias mode", "e/1/temp/dorinfo1.def", WwivAliasDorInfo(),
       {"--dropfile", "e/1/temp/dorinfo1.def"}, "John Smith"},
      {"WWIV before 5.4, LF alone", "e/1/temp/dorinfo1.def", WwivRealNameDorInfo("\n"),
       {"--dropfile", "e/1/temp/dorinfo1.def"}, "John Smith"},
      {"Magicka", "node1/dorinfo1.def", MagickaDorInfo(), {"--dropfile", "node1/dorinfo1.def"},
       "John Smith"},
      {"Envy", "tmp/1/dorinfo1.def", EnvyDorInfo(), {"--dropfile", "tmp/1/dorinfo1.def"},
       "John Smith"},
      {"DOOR.SYS", "DOOR.SYS", DoorSys(), {}, "John Smith"},
      {"DOOR.SYS, handle, LF alone", "node1/door.sys", DoorSys("\n"),
       {"--dropfile", "node1/door.sys", "--poster", "handle"}, "Sparky"},
      {"CHAIN.TXT", "CHAIN.TXT", ChainTxt(), {}, "John Smith"},
      {"CHAIN.TXT, handle", "temp/chain.txt", ChainTxt("\n"),
       {"--dropfile", "temp/chain.txt", "--poster", "handle"}, "Sparky"},
      {"--dropfile naming the node directory", "node1/DOOR32.SYS", Door32Sys(),
       {"--dropfile", "node1"}, "John Smith"},
      {"--dropfile in another case", "node1/door32.sys", Door32Sys(),
       {"--dropfile", "node1/DOOR32.SYS"}, "John Smith"},
      {"no drop file", "", "", {}, "SysOp"},
      {"a drop file that is not there", "", "", {"--dropfile", "drop/DOOR32.SYS"}, "SysOp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    if (*c.file) host.Write(c.file, c.bytes);
    const std::vector<std::string> before = TempDirListing(host.start());
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"5", "/TXTFILES(TXT)"});

    const Posted posted = host.Post(arguments, kArticleKeys);

    ASSERT_EQ(0, posted.status) << posted.screen;
    const std::string bulletin = host.Bulletin();
    EXPECT_TRUE(Holds(bulletin, "Posted by " + std::string(c.poster) + " on ")) << bulletin;
    EXPECT_TRUE(Holds(bulletin, "Net meeting"));
    EXPECT_TRUE(Holds(bulletin, "At the library at 7."));
    // What it wrote is gone; the host's files are as the host left them.
    EXPECT_EQ(before, TempDirListing(host.start()));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
    if (*c.file) {
      EXPECT_EQ(c.bytes, ReadBytes(host.start() / c.file));
    }
  }
}

TEST(Post, WithoutTextfilesSwitchTheBulletinsStandInTheStartDirectory) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  const Posted posted = host.Post({"--dropfile", "drop/DOOR32.SYS", "3"}, kArticleKeys);
  ASSERT_EQ(0, posted.status) << posted.screen;
  EXPECT_TRUE(Holds(ReadBytes(host.start() / "NEWS.ANS"), "Posted by John Smith on "));
  EXPECT_TRUE(Holds(ReadBytes(host.start() / "NEWS.ASC"), "Net meeting"));
  EXPECT_TRUE(Holds(posted.screen, "Done"));
}

TEST(Post, NothingIsPostedWhenTheCallerDoesNotSave) {
  struct Case {
    const char* name;
    std::string keys;
    bool hangUp;
    const char* message;  // "" when nobody is left to read it
  };
  const Case cases[] = {
      {"/A", "Net meeting\rAt the library.\r/A\r", false, "Cancelled: nothing was posted.\r\n"},
      {"/A at the subject", "/A\r", false, "Cancelled: nothing was posted.\r\n"},
      {"no subject twice", "\r  \r", false, "No subject: nothing was posted.\r\n"},
      {"idle", "Net meeting\rAt the lib", false, "No key for 1 second: nothing was posted.\r\n"},
      {"hang-up mid-article", "Net meeting\rAt the library.\rBring mo", true, ""},
      {"hang-up at the subject", "Net mee", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.Write("drop/DOOR32.SYS", Door32Sys());
    host.Write("TXT/NEWS.ANS", "earlier ANSI news\r\n");
    host.Write("TXT/NEWS.ASC", "earlier news\r\n");
    const std::vector<std::string> before = TempDirListing(host.start() / "TXT");

    CallerOnTerminal caller(kPost, {"--dropfile", "drop/DOOR32.SYS", "--idle", "1", "5",
                                    "/TXTFILES(TXT)"},
                            host.start(), host.Environment());
    ASSERT_TRUE(caller.WaitForText("Subject: ", 10)) << caller.output();
    caller.Type(c.keys);
    if (c.hangUp) {
      caller.WaitForText(c.keys.substr(c.keys.size() - 3), 5);  // echoed: it was read
      caller.HangUp();
    }
    EXPECT_EQ(0, caller.ExitWithin(10)) << caller.output();
    if (*c.message) {
      EXPECT_TRUE(Holds(caller.output(), c.message)) << caller.output();
    }
    EXPECT_FALSE(Holds(caller.output(), "Posting"));
    EXPECT_EQ("earlier ANSI news\r\n", ReadBytes(host.start() / "TXT" / "NEWS.ANS"));
    EXPECT_EQ("earlier news\r\n", ReadBytes(host.start() / "TXT" / "NEWS.ASC"));
    EXPECT_EQ(before, TempDirListing(host.start() / "TXT"));  // no lock: the door never ran
    EXPECT_FALSE(fs::exists(host.start() / "CORVANTO.ASW"));
    EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
  }
}

TEST(Post, TwoCallersPostingAtOnceBothLand) {
  Host host;
  host.Write("node1/DOOR32.SYS", Door32Sys("Ann Lee", "ANN"));
  host.Write("node2/DOOR32.SYS", Door32Sys("Bob Ray", "BOB"));
  CallerOnTerminal first(kPost, {"--dropfile", "node1/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
                         host.start(), host.Environment());
  CallerOnTerminal second(kPost, {"--dropfile", "node2/DOOR32.SYS", "5", "/TXTFILES(TXT)"},
                          host.start(), host.Environment());
  ASSERT_TRUE(first.WaitForText("Subject: ", 10));
  ASSERT_TRUE(second.WaitForText("Subject: ", 10));
  first.Type("From node one\rHello.\r");
  second.Type("From node two\rHello too.\r");
  ASSERT_TRUE(first.WaitForText(" 2: ", 10));
  ASSERT_TRUE(second.WaitForText(" 2: ", 10));
  first.Type("/S\r");
  second.Type("/S\r");
  EXPECT_EQ(0, first.ExitWithin(40)) << first.output();
  EXPECT_EQ(0, second.ExitWithin(40)) << second.output();
  const std::string bulletin = host.Bulletin();
  for (const char* part : {"From node one", "Posted by Ann Lee on ", "From node two",
                           "Posted by Bob Ray on "}) {
    EXPECT_TRUE(Holds(bulletin, part)) << part << "\n" << bulletin;
  }
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
}

// The stand-in door keeps what it was handed in `captured`.
struct Captured {
  TempDir directory;
  std::string Read(const std::string& name) const { return directory.Read(name); }
  CallerOnTerminal::Environment Environment(const std::string& status = "0") const {
    return {{"CORVANTO_CAPTURE", directory.path().string()},
            {"CORVANTO_CAPTURE_STATUS", status}};
  }
};

TEST(Post, TheAnswerFileHoldsWhatTheCallerMeantOverTheWire) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  Captured captured;
  const std::string sixty(60, 'x');
  const std::string keys = std::string("Net meex\bting\x1B[D\x01\r") +  // backspace, arrow, 01h
                           sixty + " wrapped\r" +                       // a word moves down
                           "Tab\there, \x1B[1;5Cescape\x7F" "e\r\n" +   // tab, ESC sequence, DEL
                           std::string(70, 's') + "\r" +                // no blank: a hard break
                           "/S\r";
  const Posted posted = host.Post({"--dropfile", "drop/DOOR32.SYS", "--door", kCaptureDoor, "5",
                                   "/TXTFILES(TXT)"},
                                  keys, captured.Environment());
  ASSERT_EQ(0, posted.status) << posted.screen;
  EXPECT_EQ(Lines({"Net meeting", sixty, "wrapped", "Tabhere, escape", std::string(66, 's'),
                   "ssss"}),
            captured.Read("ASW"));
  EXPECT_EQ(Lines({"CORVANTO-POST", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0", "John", "Smith", "",
                   "1", "0", "60"}),
            captured.Read("DEF"));
  // A private directory holding the two files and a link to the start
  // directory, through which the relative textfiles directory still points
  // where it did.
  EXPECT_EQ("5 /TXTFILES(START\\TXT) /KEEPCASE", captured.Read("TAIL"));
  EXPECT_EQ(fs::path(captured.Read("CWD")).parent_path(), host.temp());
  EXPECT_EQ("CORVANTO.ASW\nDORINFO1.DEF\nSTART -> " + host.start().string() + "\n",
            captured.Read("LISTING"));
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
}

TEST(Post, TheNodeDirectoryServesWhenTheHostLeftTheDropFileThere) {
  struct Case {
    const char* name;
    std::string hostFile;
    std::string bytes;
    const char* listing;  // what the door found in the start directory
    bool dorInfoWritten;
  };
  const Case cases[] = {
      {"DOOR32.SYS", "DOOR32.SYS", Door32Sys(),
       "CORVANTO.ASW\nDOOR32.SYS\nDORINFO1.DEF\nTXT\n", true},
      {"a DORINFO1.DEF that names the caller right", "DORINFO1.DEF", SynchronetDorInfo("\n"),
       "CORVANTO.ASW\nDORINFO1.DEF\nTXT\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.Write(c.hostFile, c.bytes);
    Captured captured;
    const Posted posted = host.Post({"--door", kCaptureDoor, "5"}, kArticleKeys,
                                    captured.Environment());
    ASSERT_EQ(0, posted.status) << posted.screen;
    EXPECT_EQ("5 /KEEPCASE", captured.Read("TAIL"));
    EXPECT_TRUE(fs::equivalent(captured.Read("CWD"), host.start()));
    EXPECT_EQ(c.listing, captured.Read("LISTING"));
    EXPECT_EQ(c.dorInfoWritten ? DorInfoFor("John Smith") : c.bytes, captured.Read("DEF"));
    EXPECT_EQ(c.bytes, ReadBytes(host.start() / c.hostFile));
    EXPECT_EQ((std::vector<std::string>{c.hostFile, "TXT"}), TempDirListing(host.start()));
  }
}

TEST(Post, AHostsFilesInTheNodeDirectoryAreNeverReplaced) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"an answer file of the host's", "corvanto.asw"},
      {"a DORINFO1.DEF that names somebody else", "DORINFO1.DEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.Write("DOOR32.SYS", Door32Sys());
    host.Write(c.file, "the host's own\r\n");
    Captured captured;
    const Posted posted = host.Post({"--door", kCaptureDoor, "5"}, kArticleKeys,
                                    captured.Environment());
    ASSERT_EQ(0, posted.status) << posted.screen;
    EXPECT_EQ("5 /KEEPCASE /TXTFILES(START\\)", captured.Read("TAIL"));
    EXPECT_EQ(fs::path(captured.Read("CWD")).parent_path(), host.temp());
    EXPECT_EQ("the host's own\r\n", ReadBytes(host.start() / c.file));
    EXPECT_TRUE(Holds(captured.Read("ASW"), "Net meeting"));
  }
}

TEST(Post, TheDoorsExitStatusIsTheRunsAndItsFilesGoAll) {
  Host host;
  host.Write("drop/DOOR32.SYS", Door32Sys());
  Captured captured;
  const Posted posted = host.Post({"--dropfile", "drop/DOOR32.SYS", "--door", kCaptureDoor},
                                  kArticleKeys, captured.Environment("3"));
  EXPECT_EQ(3, posted.status) << posted.screen;
  EXPECT_TRUE(Holds(posted.screen, "The article could not be posted."));
  EXPECT_EQ(std::vector<std::string>{}, TempDirListing(host.temp()));
  EXPECT_EQ((std::vector<std::string>{"TXT", "drop"}), TempDirListing(host.start()));
}

TEST(Post, ChecksItsSetUpBeforeTheCallerTypesAWord) {
  Host host;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"no door", {"--door", "missing/corvanto", "5"}, 1,
       "corvanto-post: the door program missing/corvanto is missing\r\n"},
      {"an unknown option", {"--nodes", "5"}, 2, "corvanto-post: unknown option --nodes\r\n"},
      {"a bad poster", {"--poster", "alias"}, 2, "corvanto-post: --poster takes real or handle"},
      {"a bad idle time", {"--idle", "0"}, 2, "corvanto-post: --idle takes a number"},
      {"the version", {"--version"}, 0, "corvanto-post 1.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult run = RunProgram(kPost, host.start(), c.arguments);
    EXPECT_EQ(c.status, run.exitStatus);
    EXPECT_EQ(0u, run.standardOutput.find(c.output)) << run.standardOutput;
    EXPECT_FALSE(Holds(run.standardOutput, "Subject"));
  }
}

TEST(Post, TheDoorTellsItsVersionOnlyForTheWholeCommandLine) {
  TempDir node;
  const ProgramResult version = RunProgram(CORVANTO_BINARY, node.path(), {"--version"});
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ("corvanto 1.0\n", version.standardOutput);
  const ProgramResult door = RunProgram(CORVANTO_BINARY, node.path(), {"--version", "5"});
  EXPECT_EQ(0, door.exitStatus);
  EXPECT_FALSE(Holds(door.standardOutput, "corvanto 1.0"));
  EXPECT_TRUE(Holds(door.standardOutput, "Done"));
}

}  // namespace
}  // namespace corvanto
