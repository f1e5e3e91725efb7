#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/PostingRules.h"
#include "post/CallerCharset.h"
#include "post/DropFile.h"

namespace corvanto {

/// The rows of the caller's screen where nothing tells them.
inline constexpr int kScreenRows = 25;

/// corvanto-post's command line:
///   [--dropfile FILE | --ask-name] [--poster real|handle] [--textfiles DIR]
///   [--door PATH] [--idle SECONDS] [--telnet] [--socket HANDLE]
///   [--charset auto|cp437|utf8] [--keys-charset auto|cp437|utf8]
///   [--read | --menu] [--ascii] [--rows N] [--one-machine] [--hold] [--log FILE]
///   [--node N] [--min-level N] [--reserve NAME] [--ban NAME] [--ban-address ADDRESS]
///   [--proxy ADDRESS] [--posts-per-call N] [--posts-per-day N] [--kept-per-poster N]
///   [--] [door arguments...]
/// The first argument that is not one of these options (or follows "--")
/// begins the door's arguments.
struct PostOptions {
  std::optional<std::string> dropFile;
  bool askName = false;  // no drop file is looked for: the caller gives the name
  PosterChoice poster = PosterChoice::RealName;
  std::optional<std::string> door;
  std::optional<std::string> textfiles;  // given to the door as /TXTFILES(DIR)
  std::string logFile;                   // appended to as well as standard error
  int idleSeconds = 300;
  bool telnet = false;  // the caller is on a bare telnet connection
  // The caller's screen and, unless keysCharset says otherwise, keys.
  CharsetChoice charset = CharsetChoice::Auto;
  std::optional<CharsetChoice> keysCharset;
  // The caller's telnet socket as the host names it on the command line
  // (a descriptor, or a Windows SOCKET); otherwise DOOR32.SYS may name one.
  std::optional<std::uint64_t> socket;
  // The caller's node as the host appends it (DayDream): the drop file
  // searched for is that node's DORINFO<node>.DEF.
  std::optional<unsigned> node;
  bool read = false;        // shows the news, asks for no article
  bool menu = false;        // after the name, the caller posts and reads in turn
  bool ascii = false;       // the caller's terminal takes no ANSI: the ASCII bulletin
  bool oneMachine = false;  // no other machine posts to the board (CORVANTO_MACHINES=one)
  bool hold = false;        // the article waits for the sysop's approval (as hold = on)
  // The caller's screen rows, which the news pauses at (0: never); without
  // it a DOOR.SYS's page length, else kScreenRows.
  std::optional<int> screenRows;
  // Who may post and how often, on top of the board's rules file (each
  // option a rule of PostingRules of the same name).
  PostingRules rules;
  bool version = false;
  bool help = false;
  std::vector<std::string> doorArguments;
};

/// What the options read as: the options, or the usage error that refused
/// them.
struct PostOptionsReading {
  std::optional<PostOptions> options;  // nothing on a usage error
  std::string error;                   // the usage error
};

/// Reads the options; nothing but the error on a usage error. A
/// --textfiles directory is added to the door's arguments as its last
/// /TXTFILES(DIR), with each "/" written "\" (so no part of it reads as a
/// switch such as /ANSI), and a host that runs the command through a shell
/// needs no quotes around parentheses; a directory holding ")", "?" or
/// "HELP" is refused.
PostOptionsReading ParsePostOptions(const std::vector<std::string>& arguments);

/// How corvanto-post was started, as its main finds it.
struct PostStart {
  std::string programDirectory;       // the directory that holds corvanto-post
  std::size_t commandLineLength = 0;  // of the command line the host started it with, told
                                      // where the host seems to have cut it
};

/// The whole run of corvanto-post over its arguments (without the program's
/// name): reads the drop file, takes the caller on the socket that the
/// command line or DOOR32.SYS names when it is one (UseCallerSocket, with
/// the telnet rules of --telnet), checks that a post can succeed
/// (CheckPostCanSucceed), asks the caller for the name where no drop file
/// gives one, then for the article, and on /S saves it in the waiting room
/// beside the bulletins (the answer file, a DORINFO1.DEF naming the caller,
/// the door's tail with today's date), then posts every waiting article
/// oldest first, each by the door run inside its entry. Gives the exit
/// status: 0 once the caller's article is posted or when nothing was to be
/// posted (cancelled, no subject, idle, hung up, a caller who stopped
/// reading, stopped by the host before /S); the failed door's status (1 when
/// it could not start) when the article was left waiting; 2 on a usage
/// error; 3 (kRefusedStatus) when the board's rules refused the caller,
/// who was told why in one line before typing (PostingGate). A set-up that cannot serve a post ends
/// the run through the failure stop before the caller is asked anything (status 1); so does an
/// article that could not be saved.
/// `start.programDirectory` holds corvanto-post itself: the door is looked
/// for there.
int RunPost(const std::vector<std::string>& arguments, const PostStart& start);

/// The DORINFO1.DEF that makes the door post under `callerName`: twelve
/// CR LF lines, the name split at its first blank onto lines 7 and 8.
std::string DorInfoFor(const std::string& callerName);

}  // namespace corvanto
