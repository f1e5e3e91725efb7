/*
 * Builds the text of BBS drop files in memory from fixed lists of lines. Each builder passes its
 * list to Lines, which joins it into one string; nothing is written to disk here, so the caller
 * stores the bytes. A field is known only by its place in the list, so adding or dropping an entry
 * shifts every field after it.
 */
#include "post/HostDropFiles.h"

namespace corvanto {

std::string Lines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string file;
  // The last line gets its ending too, and an empty entry still makes a line.
  for (const std::string& line : lines) file += line + lineEnd;
  return file;
}

std::string Door32Sys(const std::string& realName, const std::string& handle,
                      const std::string& lineEnd) {
  return Lines({"2", "5", "38400", "Test BBS", "1", realName, handle, "30", "60", "1", "1"},
               lineEnd);
}

std::string EnigmaDorInfo() {
  return Lines({"Test BBS", "Sam", "Sam", "COM1", "57600", "0", "John", "John", "Springfield, IL",
                "2", "30", "546", "-1"});
}

std::string SynchronetDorInfo(const std::string& lineEnd) {
  return Lines({"TEST BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH",
                "SPRINGFIELD, IL", "1", "50", "60"},
               lineEnd);
}

std::string WwivAliasDorInfo(const std::string& lineEnd) {
  return Lines({"Test BBS", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "JOHN SMITH", "",
                "Springfield, IL", "1", "30", "59"},
               lineEnd);
}

std::string WwivRealNameDorInfo(const std::string& lineEnd) {
  return Lines({"Test BBS", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "John", "Smith",
                "Springfield, IL", "1", "30", "59"},
               lineEnd);
}

std::string MagickaDorInfo() {
  return Lines({"Test BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "John", "Smith",
                "Springfield, IL", "1", "30", "60", "-1"});
}

std::string EnvyDorInfo() {
  return Lines({"Test BBS", "Sam Sysop", " ", "COM1", "115200 BAUD,N,8,1", "0", "John", "Smith",
                "Springfield, IL", "1", "10", "60", "-1"});
}

std::string DoorSys(const std::string& lineEnd) {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[9] = "John Smith";
  lines[10] = "Springfield, IL";
  lines[34] = "Sam Sysop";
  lines[35] = "SPARKY";
  return Lines(lines, lineEnd);
}

std::string ChainTxt(const std::string& lineEnd) {
  std::vector<std::string> lines(31, "0");
  lines[0] = "27";
  lines[1] = "SPARKY";
  lines[2] = "John Smith";
  lines[22] = "Test BBS";
  lines[23] = "Sam Sysop";
  return Lines(lines, lineEnd);
}

}  // namespace corvanto
