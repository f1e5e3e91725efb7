#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanto {

/// The environment variable that names the board's textfiles directory for
/// corvanto-admin and corvanto-post where their command line names none.
inline constexpr char kTextfilesVariable[] = "CORVANTO_TEXTFILES";
/// The environment variable that names the settings file, in place of the
/// system's own (SystemSettingsFile: /etc/corvanto.conf on POSIX).
inline constexpr char kSettingsVariable[] = "CORVANTO_CONFIG";
/// The settings file's settings: `textfiles = DIR`, and `machines = one`
/// for a board that no other machine posts to (`machines = several`, the
/// default, says the opposite).
inline constexpr char kTextfilesSetting[] = "textfiles";
inline constexpr char kMachinesSetting[] = "machines";
/// `log = FILE`: the board's log, which every program appends to where its
/// command line names none (CORVANTO_LOG, when set, holds over it).
inline constexpr char kLogSetting[] = "log";
/// `hold = on` keeps every article a caller sends in the waiting room until
/// the sysop approves it (`hold = off`, the default, posts it at once);
/// CORVANTO_HOLD, when set and not empty, stands in for the line, and
/// corvanto-post's --hold sets it on for one run.
inline constexpr char kHoldSetting[] = "hold";
inline constexpr char kHoldVariable[] = "CORVANTO_HOLD";
/// `notify = PROGRAM ARGUMENT...`: the command that hears of each article a
/// caller sends (its program named by its full path); no environment
/// variable stands in for it.
inline constexpr char kNotifySetting[] = "notify";
/// The environment variable that says how many machines post to the board
/// (`one` or `several`), in place of the settings file's `machines` line;
/// corvanto-post's and corvanto-admin's --one-machine set it to `one`, for
/// the door they run too.
inline constexpr char kMachinesVariable[] = "CORVANTO_MACHINES";

/// A value of the board's settings and where it was found, for messages
/// ("CORVANTO_TEXTFILES", "/etc/corvanto.conf line 3").
struct ConfiguredValue {
  std::string value;
  std::string origin;
  /// The earlier lines of the same name, which the last one overrides, each
  /// told as "/etc/corvanto.conf line 2: textfiles is set again at line 5,
  /// which holds" for the log and the board's check.
  std::vector<std::string> overridden;
};

/// A setting as read: its value where one is given, or why it cannot be
/// read.
struct ConfiguredReading {
  std::optional<ConfiguredValue> value;  // nothing: none is given, or `problem`
  std::string problem;                   // which file, which line, what is wrong; empty: none
};

/// The textfiles directory that the environment gives (CORVANTO_TEXTFILES,
/// when set and not empty), else the settings file's `textfiles` line;
/// nothing when neither names one. The settings file is the one that
/// CORVANTO_CONFIG names, which must be there, else the system's, which may
/// be missing. Its lines are `name = value` with blanks around either
/// dropped, CR LF or LF ends, a UTF-8 byte-order mark at its start skipped;
/// a `#` at the start of a line or after a blank or tab begins a comment to
/// the line's end (one inside a word, "/srv/bbs#2/", is part of it); lines
/// left empty are skipped; the last line of a name holds, the earlier ones
/// told in `overridden`. A file that cannot be read, a line without "=", an
/// unknown name or an empty value gives no value, with a problem saying
/// which file, which line and what is wrong.
ConfiguredReading ConfiguredTextfiles();

/// Whether the board is said to have one machine, or why the setting
/// cannot be read.
struct MachinesReading {
  bool oneMachine = false;
  std::string problem;  // empty: none
};

/// The board's log file: CORVANTO_LOG, when set and not empty, else the
/// settings file's `log` line; empty when neither names one or the settings
/// cannot be read (read as ConfiguredTextfiles reads them).
std::string ConfiguredLogFile();

/// True when the board is said to have one machine: CORVANTO_MACHINES, when
/// set and not empty, else the settings file's `machines` line, is `one`.
/// Any other value, or a settings file that cannot be read (read as
/// ConfiguredTextfiles reads it), gives false with a problem saying why.
MachinesReading ConfiguredOneMachine();

/// Whether the board is in hold mode, or why that cannot be told.
struct HoldReading {
  bool on = false;
  std::string problem;  // empty: none
};

/// The board is in hold mode when CORVANTO_HOLD, when set and not empty,
/// else the settings file's `hold` line, is `on`. `off` and no line give
/// false; any other value, or a settings file that cannot be read, gives
/// false with a problem saying why.
HoldReading ConfiguredHold();

/// The settings file's `notify` line (no environment variable stands in for
/// it); no value without one, or with a problem where the file cannot be
/// read.
ConfiguredReading ConfiguredNotify();

/// The bytes of a settings file, or why they cannot be read.
struct SettingsBytes {
  std::optional<std::string> bytes;  // nothing: missing, or `problem`
  std::string problem;
};

/// The bytes of the settings file `name` (64 KiB at most); nothing, with the
/// problem, when it cannot be read or is no file of settings (a symbolic
/// link to nothing among them), or, unless `mustExist`, is missing (then
/// without one).
SettingsBytes ReadSettingsFile(const std::string& name, bool mustExist);

}  // namespace corvanto
