// corvanto-admin edit with the sysop's editor: a program of the test's own
// that rewrites the file it is given, started as $VISUAL or $EDITOR name it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/AdminE2e.h"
#include "platform/Process.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the programs the test starts, and
// empties it again at the end.
class EnvironmentValue {
 public:
  EnvironmentValue(std::string name, const std::string& value) : name_(std::move(name)) {
    SetEnvironmentValue(name_, value);
  }
  ~EnvironmentValue() { SetEnvironmentValue(name_, ""); }

 private:
  std::string name_;
};

// An editor that notes its arguments, the file's text and the mode of the
// file's directory in `notes`, then rewrites the file: "Middle" becomes
// "Fixed", and a line is added. It ends with `status`.
std::string EditorScript(const fs::path& notes, int status) {
  return "#!/bin/sh\n"
         "for last in \"$@\"; do :; done\n"
         "printf '%s\\n' \"$#\" \"$@\" > '" +
         notes.string() +
         "'\n"
         "stat -c %a \"$(dirname \"$last\")\" >> '" +
         notes.string() +
         "'\n"
         "cat \"$last\" >> '" +
         notes.string() +
         "'\n"
         "sed -e 's/Middle/Fixed/' -e '$a A line the sysop added' \"$last\" > \"$last.new\" &&\n"
         "  mv \"$last.new\" \"$last\"\n"
         "exit " +
         std::to_string(status) + "\n";
}

class AdminEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    node_.Write("DORINFO1.DEF", DropFile("JOHN", "SMITH"));
    for (const char* subject : {"Oldest", "Middle", "Newest"}) {
      PostArticle(node_, subject, {std::string("Body of ") + subject}, {"99"});
    }
    ansi_ = node_.Read("NEWS.ANS");
    ascii_ = node_.Read("NEWS.ASC");
  }
  fs::path Editor(int status) {
    const fs::path script = tools_.path() / "fake-editor";
    WriteBytes(script, EditorScript(notes_, status));
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::vector<std::string> Notes() const {
    return SplitLines(ReplaceAll(ReadBytes(notes_), "\n", "\r\n"));
  }

  TempDir tools_;
  TempDir node_;
  fs::path notes_ = tools_.path() / "notes";
  std::string ansi_, ascii_;
};

TEST_F(AdminEditorTest, RunsTheEditorWithItsArgumentsOnAPrivateFileAndPostsWhatItLeaves) {
  // "code -w" style: the words are the program and its arguments (VISUAL
  // wins over EDITOR, which names nothing here that exists).
  const EnvironmentValue visual("VISUAL", Editor(0).string() + " -w  --new");
  const EnvironmentValue fallback("EDITOR", "no-such-editor-program");
  const AdminResult edit = RunAdminIn(node_.path(), {"edit", "2"});
  ASSERT_EQ(0, edit.exitStatus) << edit.standardError;
  const std::vector<std::string> notes = Notes();
  ASSERT_GE(notes.size(), 7u) << ReadBytes(notes_);
  EXPECT_EQ("3", notes[0]);  // -w, --new and the file
  EXPECT_EQ("-w", notes[1]);
  EXPECT_EQ("--new", notes[2]);
  EXPECT_EQ("700", notes[4]);  // the file's directory is the user's alone
  EXPECT_EQ("Middle", notes[5]);
  EXPECT_EQ("Body of Middle", notes[6]);
  EXPECT_FALSE(fs::exists(fs::path(notes[3]).parent_path())) << notes[3];

  const AdminResult show = RunAdminIn(node_.path(), {"show", "2"});
  EXPECT_NE(std::string::npos, show.standardOutput.find("Subject: Fixed\n"));
  EXPECT_NE(std::string::npos,
            show.standardOutput.find("\n\nBody of Fixed\nA line the sysop added\n"));
  EXPECT_NE(std::string::npos, show.standardOutput.find("Poster:  John Smith\n"));
  EXPECT_EQ("ok: 3 articles in both bulletins\n",
            RunAdminIn(node_.path(), {"check"}).standardOutput);
}

TEST_F(AdminEditorTest, ChangesNothingWhenTheEditorFailsOrCannotStart) {
  const fs::path failing = Editor(3);
  struct Case {
    const char* what;
    std::string editor;
    std::string message;
  };
  const Case cases[] = {
      {"an editor that fails", failing.string(),
       "the editor " + failing.string() + " ended with status 3 (nothing changed)"},
      // No shell reads the words: ";" and what follows are arguments.
      {"words a shell would run", "true; touch " + (tools_.path() / "ran").string(),
       "the editor true; could not be started (nothing changed)"},
      {"no editor", "",
       "no editor: set VISUAL or EDITOR, or give the text with --from FILE "
       "(nothing changed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EnvironmentValue visual("VISUAL", "");
    const EnvironmentValue editor("EDITOR", c.editor);
    const AdminResult edit = RunAdminIn(node_.path(), {"edit", "2"});
    EXPECT_EQ(1, edit.exitStatus);
    EXPECT_EQ("corvanto-admin: " + c.message + "\n", edit.standardError);
    EXPECT_EQ(ansi_, node_.Read("NEWS.ANS"));
    EXPECT_EQ(ascii_, node_.Read("NEWS.ASC"));
    EXPECT_FALSE(fs::exists(tools_.path() / "ran"));
  }
  // The failed editor's file went with its directory.
  const std::vector<std::string> notes = Notes();
  ASSERT_GE(notes.size(), 2u);
  EXPECT_FALSE(fs::exists(fs::path(notes[1]).parent_path())) << notes[1];
}

// Runs the tool as RunAdminIn does, but ends it after `seconds` where it
// has not ended by then (a run that hangs shows as kKilledStatus).
AdminResult RunAdminWithin(const fs::path& directory, const std::vector<std::string>& arguments,
                           int seconds = 10) {
  RunningProgram run =
      StartProgram(CORVANTO_ADMIN_BINARY, directory, arguments, StandardInput::NullDevice,
                   StandardOutput::Collected, StandardError::Collected);
  for (int step = 0; step < seconds * 20 && run.StatusIfEnded() < 0; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run.Kill();
  const ProgramResult result = run.Finish();
  return AdminResult{result.exitStatus, result.standardOutput, result.standardError};
}

// An editor that notes the file it is given in `notes`, then does `step`
// (a shell command, with the file as "$last") and ends with 0.
fs::path ScriptedEditor(const TempDir& tools, const fs::path& notes, const std::string& step) {
  const fs::path script = tools.path() / "scripted-editor";
  WriteBytes(script,
             "#!/bin/sh\n"
             "for last in \"$@\"; do :; done\n"
             "printf '%s\\n' \"$last\" > '" +
                 notes.string() + "'\n" + step + "\nexit 0\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// What the editor leaves is taken back only when it is a file itself: a
// pipe would make the tool wait for ever, a link would make it read
// whatever the link names.
TEST_F(AdminEditorTest, TakesBackOnlyAFileTheEditorLeaves) {
  const fs::path planted = tools_.path() / "planted";
  WriteBytes(planted, "Planted\nA planted body\n");
  struct Case {
    const char* what;
    std::string step;
    std::string left;
  };
  const Case cases[] = {
      {"a pipe", "rm \"$last\" && mkfifo \"$last\"", "something other than a file"},
      {"a link to a file", "rm \"$last\" && ln -s '" + planted.string() + "' \"$last\"",
       "a link, not a file,"},
      {"a link to a pipe",
       "rm \"$last\" && mkfifo \"$last.pipe\" && ln -s \"$last.pipe\" \"$last\"",
       "a link, not a file,"},
      {"nothing", "rm \"$last\"", "no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EnvironmentValue visual("VISUAL", ScriptedEditor(tools_, notes_, c.step).string());
    const AdminResult edit = RunAdminWithin(node_.path(), {"edit", "2"});
    const std::string file = SplitLines(ReplaceAll(ReadBytes(notes_), "\n", "\r\n")).at(0);
    EXPECT_EQ(1, edit.exitStatus) << edit.standardError;
    EXPECT_EQ("corvanto-admin: the editor left " + c.left + " at " + file + " (nothing changed)\n",
              edit.standardError);
    EXPECT_EQ(ansi_, node_.Read("NEWS.ANS"));
    EXPECT_EQ(ascii_, node_.Read("NEWS.ASC"));
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path())) << file;
  }
  EXPECT_EQ("Planted\nA planted body\n", ReadBytes(planted));
}

// A stop that the host or the sysop asks for while the editor runs (SIGTERM,
// SIGHUP) lets the editor end, then ends the tool with nothing changed and
// the editor's directory gone. Ctrl-C is the editor's own key: the tool
// goes on.
TEST_F(AdminEditorTest, AStopWhileTheEditorRunsChangesNothingAndLeavesNoDirectory) {
  struct Case {
    const char* signal;
    int status;
  };
  const Case cases[] = {{"TERM", 1}, {"HUP", 1}, {"INT", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    // The editor's parent is the tool itself: no shell stands between.
    const EnvironmentValue visual(
        "VISUAL", ScriptedEditor(tools_, notes_,
                                 std::string("kill -") + c.signal +
                                     " $PPID\nsleep 0.2\n"
                                     "sed -e 's/Body of/Body anew of/' \"$last\" > \"$last.new\" "
                                     "&& mv \"$last.new\" \"$last\"")
                      .string());
    const AdminResult edit = RunAdminWithin(node_.path(), {"edit", "1"});
    const std::string file = SplitLines(ReplaceAll(ReadBytes(notes_), "\n", "\r\n")).at(0);
    EXPECT_EQ(c.status, edit.exitStatus) << edit.standardError;
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path())) << file;
    const bool edited = node_.Read("NEWS.ASC").find("Body anew") != std::string::npos;
    EXPECT_EQ(c.status == 0, edited);
    if (c.status != 0) {
      EXPECT_EQ("corvanto-admin: stopped before the edit was taken (nothing changed)\n",
                edit.standardError);
      EXPECT_EQ(ansi_, node_.Read("NEWS.ANS"));
    }
  }
}

// An edit killed outright (SIGKILL, a power cut) cannot remove its
// directory; the next edit removes it, and only such: a directory of a
// process still running and a link planted under such a name stay.
TEST_F(AdminEditorTest, TheNextEditRemovesTheDirectoryOfAnEditThatWasKilled) {
  TempDir temporary;
  const EnvironmentValue tmpdir("TMPDIR", temporary.path().string());
  const fs::path pidFile = tools_.path() / "editor.pid";
  {
    const EnvironmentValue visual(
        "VISUAL",
        ScriptedEditor(tools_, notes_, "echo $$ > '" + pidFile.string() + "'\nexec sleep 30")
            .string());
    RunningProgram edit =
        StartProgram(CORVANTO_ADMIN_BINARY, node_.path(), {"edit", "2"}, StandardInput::NullDevice,
                     StandardOutput::Collected, StandardError::Collected);
    for (int step = 0; step < 200 && !fs::exists(pidFile); ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pid is written whole
    edit.Kill();
    for (int step = 0; step < 500 && edit.StatusIfEnded() < 0; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<std::string> pid = SplitLines(ReplaceAll(ReadBytes(pidFile), "\n", "\r\n"));
    // Once the tool is dead, the editor it left behind goes too (the shell
    // became the sleep), so the tool's output ends without waiting it out.
    if (!pid.empty()) ::kill(std::stoi(pid[0]), SIGKILL);
    (void)edit.Finish();
    ASSERT_FALSE(pid.empty());
  }
  const std::string left = SplitLines(ReplaceAll(ReadBytes(notes_), "\n", "\r\n")).at(0);
  const fs::path killed = fs::path(left).parent_path();
  ASSERT_TRUE(fs::exists(killed / "article.txt")) << left;
  // A directory of a process that still runs (this test's), and a link
  // under a dead process's name to a directory of the user's.
  const fs::path running =
      temporary.path() / ("corvanto-edit." + std::to_string(ProcessId()) + ".running");
  fs::create_directory(running);
  fs::permissions(running, fs::perms::owner_all);
  const fs::path kept = tools_.path() / "kept";
  fs::create_directory(kept);
  WriteBytes(kept / "article.txt", "mine");
  const std::string deadId =
      killed.filename().string().substr(std::string("corvanto-edit.").size());
  const fs::path link =
      temporary.path() / ("corvanto-edit." + deadId.substr(0, deadId.find('.')) + ".planted");
  fs::create_directory_symlink(kept, link);

  const EnvironmentValue visual("VISUAL", Editor(0).string());
  const AdminResult edit = RunAdminWithin(node_.path(), {"edit", "2"});
  EXPECT_EQ(0, edit.exitStatus) << edit.standardError;
  EXPECT_FALSE(fs::exists(killed)) << killed;
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ("mine", ReadBytes(kept / "article.txt"));
  EXPECT_NE(std::string::npos, edit.standardError.find("removed " + killed.string() +
                                                       ", which an edit that was killed left"))
      << edit.standardError;
}

}  // namespace
}  // namespace corvanto
