// corvanto-post with callers on UTF-8 and CP437 terminals: a real terminal
// emulator (libvterm) stands at the caller's end, answers the program's
// cursor-position request as such a terminal does, and shows what the
// caller sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "post/CallerOnTerminal.h"
#include "post/HostDropFiles.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TerminalView.h"

namespace corvanto {
namespace {

namespace fs = std::filesystem;

const std::string kPost = CORVANTO_POST_BINARY;
const std::string kRuleCp437(46, '\xC4');
const std::string kCursorRequest = "\x1B[6n";

// What a telnet client shows of the bytes it gets: its commands (three
// bytes from IAC, as the greeting sends them) are taken out, IAC IAC is FFh.
std::string WithoutTelnetCommands(const std::string& bytes) {
  std::string shown;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != '\xFF') {
      shown += bytes[at];
    } else if (at + 1 < bytes.size() && bytes[at + 1] == '\xFF') {
      shown += bytes[++at];
    } else {
      at += 2;
    }
  }
  return shown;
}

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// How the caller's terminal meets the program's cursor-position request.
enum class Terminal {
  Utf8,    // a UTF-8 terminal, which answers
  Cp437,   // a terminal that reads one character a byte, which answers
  Silent,  // one that gives no report
};

// A node with a DOOR32.SYS and a caller at a terminal of the given kind.
class Call {
 public:
  Call(Terminal terminal, std::vector<std::string> options)
      : terminal_(terminal),
        telnet_(!options.empty() && options[0] == "--telnet"),
        view_(25, 80,
              terminal == Terminal::Utf8 ? TerminalBytes::Utf8 : TerminalBytes::OneByteEach) {
    fs::create_directories(node_.path() / "TXT");
    WriteBytes(node_.path() / "DOOR32.SYS", Door32Sys());
    options.insert(options.end(), {"5", "/TXTFILES(TXT)"});
    caller_ = std::make_unique<CallerOnTerminal>(kPost, options, node_.path());
  }

  // Waits for `text` as a terminal does: what comes is shown at once and
  // the terminal's answers are typed back (a silent terminal gives none).
  bool WaitFor(const std::string& text) {
    for (int step = 0; step < 200; ++step) {
      const bool seen = caller_->WaitForText(text, 0.05);
      Sync();
      if (seen) return true;
    }
    return false;
  }
  void Sync() {
    const std::string output =
        telnet_ ? WithoutTelnetCommands(caller_->output()) : caller_->output();
    view_.Show(std::string_view(output).substr(shown_));
    shown_ = output.size();
    const std::string replies = view_.TakeReplies();
    if (terminal_ != Terminal::Silent && !replies.empty()) caller_->Type(replies);
  }
  CallerOnTerminal& caller() { return *caller_; }
  const TerminalView& view() const { return view_; }
  std::string Bulletin(const char* name) const { return ReadBytes(node_.path() / "TXT" / name); }

  // No cell of the screen holds U+FFFD, the character a terminal shows for
  // bytes it cannot read.
  bool ShowsNoReplacement() const {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (view_.Cell(row, column).character == 0xFFFD) return false;
      }
    }
    return true;
  }

 private:
  TempDir node_;
  Terminal terminal_;
  bool telnet_;
  TerminalView view_;
  std::unique_ptr<CallerOnTerminal> caller_;
  std::size_t shown_ = 0;
};

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PostCharset, AUtf8CallersCafeIsStoredAsCp437AndTheirScreenShowsNoReplacement) {
  Call call(Terminal::Utf8, {});
  ASSERT_TRUE(call.caller().WaitForText(kCursorRequest, 10)) << call.caller().output();
  // The caller starts typing before the terminal's report goes back; the
  // keys wait for the editor.
  call.caller().Type("Caf\xC3\xA9 ");
  call.Sync();
  ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
  EXPECT_EQ(Repeated("\xE2\x94\x80", 46), call.view().RowText(2));
  EXPECT_TRUE(call.ShowsNoReplacement());
  call.caller().Type(
      "au lait \xE2\x82\xAC"
      "5\r");
  ASSERT_TRUE(call.WaitFor(" 1: ")) << call.caller().output();
  EXPECT_TRUE(call.ShowsNoReplacement());
  bool echoed = false;
  for (int row = 1; row <= 25; ++row) {
    echoed = echoed || call.view().RowText(row) == "Subject: Café au lait ?5";
  }
  EXPECT_TRUE(echoed);
  call.caller().Type(
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e\r/S\r");
  ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
  call.Sync();
  EXPECT_TRUE(call.ShowsNoReplacement());
  for (const char* name : {"NEWS.ANS", "NEWS.ASC"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = call.Bulletin(name);
    EXPECT_TRUE(Holds(bulletin, "Caf\x82 au lait ?5")) << bulletin;
    EXPECT_TRUE(Holds(bulletin,
                      "Cr\x8Ame br\x96l\x82"
                      "e"))
        << bulletin;
  }
}

// A terminal sends a letter and the combining mark after it together; the
// two are stored as the one letter CP437 has. A letter typed alone is
// echoed at once all the same.
TEST(PostCharset, ALetterWithACombiningMarkIsStoredAsTheLetterCp437Has) {
  Call call(Terminal::Utf8, {});
  ASSERT_TRUE(call.caller().WaitForText(kCursorRequest, 10)) << call.caller().output();
  call.Sync();
  ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
  call.caller().Type("Cafe");
  ASSERT_TRUE(call.WaitFor("Cafe")) << call.caller().output();
  call.caller().Type(" cre\xCC\x80me\r");
  ASSERT_TRUE(call.WaitFor(" 1: ")) << call.caller().output();
  call.caller().Type("E\xCC\x81t\xC3\xA9 n\xCC\x83 x\xCC\x81\r/S\r");
  ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
  const std::string bulletin = call.Bulletin("NEWS.ASC");
  EXPECT_TRUE(Holds(bulletin, "Cafe cr\x8Ame")) << bulletin;
  EXPECT_TRUE(Holds(bulletin, "\x90t\x82 \xA4 x?")) << bulletin;
}

// The limits count characters as stored: a subject of é's takes as many as
// a subject of plain letters, though each é is typed as two bytes.
TEST(PostCharset, TheSubjectLimitCountsCharactersNotTypedBytes) {
  Call call(Terminal::Utf8, {});
  ASSERT_TRUE(call.WaitFor(kCursorRequest));
  ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
  call.caller().Type(Repeated("\xC3\xA9", 60) + "\rBody\r/S\r");
  ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
  const std::string bulletin = call.Bulletin("NEWS.ASC");
  EXPECT_TRUE(Holds(bulletin, std::string(52, '\x82'))) << bulletin;
  EXPECT_FALSE(Holds(bulletin, std::string(53, '\x82'))) << bulletin;
}

// Without a report the caller gets, after the wiped-out probe, the very
// bytes a caller named CP437 gets, and the typed bytes are stored as typed.
TEST(PostCharset, ACp437CallerWhoseTerminalGivesNoReportSeesTheBytesUnchanged) {
  std::string screens[2];
  const std::vector<std::string> options[2] = {{}, {"--charset", "cp437"}};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "auto" : "--charset cp437");
    Call call(Terminal::Silent, options[run]);
    ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
    call.caller().Type("Caf\x82 \xC3\xA9\r");
    ASSERT_TRUE(call.WaitFor(" 1: ")) << call.caller().output();
    screens[run] = call.caller().output();
    call.caller().Type("Body\r/S\r");
    ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
    EXPECT_TRUE(Holds(call.Bulletin("NEWS.ASC"), "Caf\x82 \xC3\xA9"));
  }
  const std::string probe = "\r\xC3\xA9\x1B[6n\r\x1B[K";
  EXPECT_EQ(0u, screens[0].find(probe));
  EXPECT_EQ(screens[1], screens[0].substr(probe.size()));
  EXPECT_TRUE(Holds(screens[1], kRuleCp437));
  EXPECT_TRUE(Holds(screens[1], "Subject: Caf\x82 \xC3\xA9\r\n"));
}

TEST(PostCharset, TheOptionsAndTheTerminalsReportSettleEachSide) {
  struct Case {
    const char* name;
    Terminal terminal;
    std::vector<std::string> options;
    bool probed;
    bool utf8Screen;
    const char* stored;  // what "Caf" and é typed as UTF-8 become
  };
  const Case cases[] = {
      {"auto, a terminal of one byte a character", Terminal::Cp437, {}, true, false, "Caf\xC3\xA9"},
      {"--charset utf8 needs no report",
       Terminal::Silent,
       {"--charset", "utf8"},
       false,
       true,
       "Caf\x82"},
      {"--charset cp437 on a UTF-8 terminal",
       Terminal::Utf8,
       {"--charset", "cp437"},
       false,
       false,
       "Caf\xC3\xA9"},
      {"a host that turns the screen into UTF-8 itself",
       Terminal::Silent,
       {"--charset", "cp437", "--keys-charset", "UTF-8"},
       false,
       false,
       "Caf\x82"},
      {"keys probed, screen named",
       Terminal::Utf8,
       {"--charset", "cp437", "--keys-charset", "auto"},
       true,
       false,
       "Caf\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call(c.terminal, c.options);
    ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
    EXPECT_EQ(c.probed, Holds(call.caller().output(), kCursorRequest));
    EXPECT_EQ(c.utf8Screen, Holds(call.caller().output(), Repeated("\xE2\x94\x80", 46)));
    EXPECT_EQ(!c.utf8Screen, Holds(call.caller().output(), kRuleCp437));
    call.caller().Type("Caf\xC3\xA9\rBody\r/S\r");
    ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
    EXPECT_TRUE(Holds(call.Bulletin("NEWS.ASC"), c.stored)) << c.stored;
  }
}

// A report that comes after the wait (a slow line) is an escape sequence
// among the keys, which the editor drops: it never reaches the article.
TEST(PostCharset, AReportThatComesTooLateStaysOutOfTheArticle) {
  Call call(Terminal::Silent, {});
  ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
  call.caller().Type("\x1B[1;2RLate\rBody\r/S\r");
  ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
  const std::string bulletin = call.Bulletin("NEWS.ASC");
  EXPECT_TRUE(Holds(bulletin, "Late ")) << bulletin;
  EXPECT_FALSE(Holds(bulletin, "1;2R")) << bulletin;
}

// Over a bare telnet connection the report and the keys pass the telnet
// decoding first: a command inside a character does not cut it.
TEST(PostCharset, ATelnetCallerOnAUtf8TerminalIsServedInUtf8) {
  Call call(Terminal::Utf8, {"--telnet"});
  ASSERT_TRUE(call.WaitFor(kCursorRequest));
  ASSERT_TRUE(call.WaitFor("Subject: ")) << call.caller().output();
  EXPECT_TRUE(Holds(call.caller().output(), Repeated("\xE2\x94\x80", 46)));
  call.caller().Type("Caf\xC3\xFF\xF1\xA9\rBody\r/S\r");  // IAC NOP inside é
  ASSERT_EQ(0, call.caller().ExitWithin(30)) << call.caller().output();
  call.Sync();
  EXPECT_TRUE(call.ShowsNoReplacement());
  EXPECT_TRUE(Holds(call.Bulletin("NEWS.ASC"), "Caf\x82 ")) << call.Bulletin("NEWS.ASC");
}

}  // namespace
}  // namespace corvanto
