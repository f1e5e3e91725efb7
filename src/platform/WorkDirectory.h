#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// The directory that holds the running program, without a final
/// separator; empty when the system does not tell.
std::string OwnProgramDirectory();

/// The absolute name of the current directory, as the system spells it;
/// empty when the system does not tell.
std::string CurrentDirectory();
/// `name` (a program or file name of this system) as a full name: a
/// relative one is taken from the current directory; unchanged where the
/// current directory cannot be read.
std::string AbsoluteName(const std::string& name);

/// The file name of the program `stem` in `directory` on this system
/// ("corvanto" on POSIX, "corvanto.exe" on Windows).
std::string ProgramInDirectory(const std::string& directory, const std::string& stem);

/// Makes a new directory that only this user may enter, under the system's
/// directory for temporary files ($TMPDIR, or /tmp where that is unset or
/// this user may not write it; GetTempPath), named
/// `stem`, a dot, this process's id, a dot and a tail of its own
/// ("corvanto-edit.4711.Xk3f9a"). Gives its path, or empty when none could
/// be made.
std::string MakePrivateDirectory(const std::string& stem = "corvanto-post");

/// The directories that MakePrivateDirectory(`stem`) made for processes
/// that are gone: under the same directory, named so, each a directory
/// itself (never a link to one) that is this user's alone (POSIX: its
/// owner, mode 0700; Windows: in the user's own directory for temporary
/// files), whose process id no running process has. A directory whose
/// process id was taken by another process since is not one of them.
std::vector<std::string> AbandonedPrivateDirectories(const std::string& stem);

/// The settings file of the system's own place: /etc/corvanto.conf on
/// POSIX, corvanto.conf beside the program on Windows.
std::string SystemSettingsFile();

}  // namespace corvanto
