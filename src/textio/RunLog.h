#pragma once

#include <string>
#include <string_view>

namespace corvanto {

/// The sysop's log: one line for each post, refusal and failure. Each line
/// is "YYYY-MM-DD HH:MM:SS program[pid]: text" on standard error (the
/// journal under systemd, the host's log where the host keeps one) and,
/// once SetLogFile names a file, appended to that file as well, whole, so
/// several nodes may share it. Logging never stops a run: a log file that
/// cannot be written (a FIFO, device or socket among them: only a regular
/// file is used, and none is waited for) is told once on standard error,
/// unless that is the caller's line, and then left alone.

/// Names the program in every later line ("corvanto-post").
void SetLogProgram(std::string_view program);

/// Appends every later line to `name` too (a name for the file services:
/// DOS names work), created when missing; empty: standard error alone.
void SetLogFile(const std::string& name);

/// Holds every later line meant for the log file in memory, until
/// ReleaseLogFile: a program run as root holds them until it works as the
/// board's user, so that the file is opened as that user alone.
void HoldLogFile();

/// Ends the hold: the held lines are appended to the log file in one write
/// (with `write`) or dropped (a run that never took the board's user).
void ReleaseLogFile(bool write);

/// The environment variable that names the log file of all three programs.
inline constexpr char kLogVariable[] = "CORVANTO_LOG";

/// Chooses the log file: `option` (the program's --log value) when it is not
/// empty, else the file that CORVANTO_LOG names, else none. The name is made
/// absolute and set in CORVANTO_LOG, so a program this one starts in another
/// directory (corvanto-post's door) appends to the same file.
void StartLogFile(const std::string& option);

/// Lines leave standard error out while it is the very file standard
/// output writes to: a caller's terminal or socket that the host gave for
/// both, where the caller would read them. The log file still gets them.
void KeepLogOffCallersLine();

/// For a program whose own messages tell the sysop at hand what it did
/// (corvanto-admin): lines leave standard error out while it is a terminal,
/// and the lines of failures always, since the program's own report gives
/// them there. The log file still gets every line; a log file that cannot
/// be written is still told.
void KeepLogBesideOwnMessages();

/// The file that SetLogFile named, or empty.
const std::string& LogFileName();

/// Writes one line. Control bytes in `text` are shown as "?", so nothing in
/// it can move the reader's terminal or start a second line.
void LogLine(std::string_view text);

/// Writes the line of a failure stop: as LogLine, but kept off standard
/// error where KeepLogBesideOwnMessages says so.
void LogFailureLine(std::string_view text);

/// Writes a line that the program has told the sysop at hand in the same
/// words (a change corvanto-admin made, a wait it tells of): kept off
/// standard error as LogFailureLine is, so the sentence is read once.
void LogToldLine(std::string_view text);

/// What a program this one ran wrote to its screen, kept for the sysop:
/// one line for each line of `output` that holds text, as `lead` + ": " +
/// the line, its escape sequences (colours) left out, blanks at both ends
/// trimmed and each CP437 byte as its UTF-8 glyph.
void LogProgramOutput(std::string_view lead, std::string_view output);

/// The last line of `output` that holds text, as LogProgramOutput shows
/// it; empty where none does.
std::string LastProgramLine(std::string_view output);

/// Text a caller typed (CP437: a subject, a name) as the log shows it: in
/// double quotes, each byte as its UTF-8 glyph, control bytes as "?".
std::string CallerTextForLog(std::string_view cp437);

/// Tests only: collects the lines (without their time and program, each
/// ending with "\n") in `capture` instead of standard error; nullptr
/// restores standard error.
void UseLogCapture(std::string* capture);

/// Tests only: the whole lines meant for standard error are appended to
/// `sink` instead, in this process alone (a child that it forks still
/// writes them to standard error); nullptr restores standard error.
void UseLogSink(std::string* sink);

}  // namespace corvanto
