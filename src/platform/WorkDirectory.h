#pragma once

#include <string>

namespace corvanto {

/// The directory that holds the running program, without a final
/// separator; empty when the system does not tell.
std::string OwnProgramDirectory();

/// The absolute name of the current directory, as the system spells it;
/// empty when the system does not tell.
std::string CurrentDirectory();

/// The file name of the program `stem` in `directory` on this system
/// ("corvanto" on POSIX, "corvanto.exe" on Windows).
std::string ProgramInDirectory(const std::string& directory, const std::string& stem);

/// Makes a new directory that only this user may enter, under the system's
/// directory for temporary files ($TMPDIR or /tmp; GetTempPath). Gives its
/// path, or empty when none could be made.
std::string MakePrivateDirectory();

/// Creates the file `path` holding `bytes`; never opens or replaces a file
/// or link already there. False when it could not create or fill it (a
/// file it created but could not fill is removed).
bool CreateNewFile(const std::string& path, const std::string& bytes);

/// The DOS name by which a program running in a private directory made by
/// MakePrivateDirectory reaches `target`, ending with "\": on POSIX the
/// link "START\" that LinkStartDirectory makes there (so no part of the
/// target's own path has to be named); on Windows `target` itself.
std::string StartDirectoryName(const std::string& target);
/// Makes what StartDirectoryName names inside `workDirectory` (the link,
/// on POSIX); false when it could not. RemoveStartDirectoryLink undoes it.
bool LinkStartDirectory(const std::string& workDirectory, const std::string& target);
void RemoveStartDirectoryLink(const std::string& workDirectory);

}  // namespace corvanto
