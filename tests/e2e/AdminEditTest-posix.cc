// corvanto-admin edit with the sysop's editor: a program of the test's own
// that rewrites the file it is given, started as $VISUAL or $EDITOR name it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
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

}  // namespace
}  // namespace corvanto
