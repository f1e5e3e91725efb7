#pragma once

#include <string>
#include <vector>

namespace corvanto {

/// Drop files byte for byte as the hosts write them for the caller John
/// Smith (handle SPARKY), node 1. `lineEnd` is what ends each line.
std::string Lines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n");

/// DOOR32.SYS: the real name on line 6, the handle on line 7 (ENiGMA,
/// Mystic, Synchronet, WWIV).
std::string Door32Sys(const std::string& realName = "John Smith",
                      const std::string& handle = "SPARKY", const std::string& lineEnd = "\r\n");
/// DORINFO1.DEF as ENiGMA writes it: the first word of the user name on
/// both name lines, 13 lines.
std::string EnigmaDorInfo();
/// DORINFO1.DEF as Synchronet writes it: upper case, 12 lines, LF alone for
/// a native door on Linux.
std::string SynchronetDorInfo(const std::string& lineEnd);
/// dorinfo1.def as WWIV writes it in its stock alias mode: the whole upper
/// case handle on line 7, line 8 empty.
std::string WwivAliasDorInfo(const std::string& lineEnd = "\r\n");
/// dorinfo1.def as WWIV writes it in real-name mode.
std::string WwivRealNameDorInfo(const std::string& lineEnd = "\r\n");
/// dorinfo1.def as Magicka and Envy write it.
std::string MagickaDorInfo();
std::string EnvyDorInfo();
/// DOOR.SYS, 52 lines: the full name on line 10, the handle on line 36.
std::string DoorSys(const std::string& lineEnd = "\r\n");
/// CHAIN.TXT, 31 lines: the handle on line 2, the real name on line 3.
std::string ChainTxt(const std::string& lineEnd = "\r\n");

}  // namespace corvanto
