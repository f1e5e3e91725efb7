/*
 * Turns the file a host leaves about its caller into a name, a security level, a sysop name, a row
 * count and a telnet handle. The file's name alone fixes its kind, and the kind then decides how
 * many lines are read and what each line number means. A search of the directory gives a path,
 * reading that path gives a DropFile, and the later questions work on its stored lines without
 * touching the disk again. Stale files of this program have to be removed before the search, or
 * they could be taken for the host's. A line that was not read counts as empty, so the questions
 * answer with an empty name or nothing.
 */
#include "post/DropFile.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "bulletin/BulletinNames.h"
#include "input/AnswerFile.h"
#include "input/PosterIdentity.h"
#include "platform/Files.h"
#include "post/PostStop.h"
#include "textio/RunLog.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

// Compares against ASCII ranges, so the locale plays no part and bytes from 80h up never match.
bool IsLetterOrDigit(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// DORINFO, one or two letters or digits, .DEF: the node-numbered names
// (Synchronet writes the node in hexadecimal, so node 16 gives DORINFO10.DEF).
bool IsNumberedDorInfoName(std::string_view name) {
  constexpr std::string_view kStart = "DORINFO";
  constexpr std::string_view kEnd = ".DEF";
  // The shortest match has 7 + 1 + 4 = 12 bytes, so DORINFO.DEF with 11 is refused. Without this
  // test the size subtractions below could wrap around for a short name.
  if (name.size() < kStart.size() + 1 + kEnd.size()) return false;
  if (!SameDosName(name.substr(0, kStart.size()), kStart)) return false;
  if (!SameDosName(name.substr(name.size() - kEnd.size()), kEnd)) return false;
  // What is left between the two fixed parts: DORINFO10.DEF has 13 bytes, and 13 - 7 - 4 leaves
  // the 2 of "10".
  const std::string_view node =
      name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  return node.size() <= 2 && std::all_of(node.begin(), node.end(), IsLetterOrDigit);
}

std::string Trimmed(std::string text) {
  for (char& byte : text) {
    // The cast matters where char is signed: bytes from 80h up would be negative there, and
    // accented CP437 letters would turn into blanks. Doing this before the trimming lets a tab at
    // either end go too.
    if (static_cast<unsigned char>(byte) < 0x20) byte = ' ';
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Line numbers count from 1, as in the format descriptions; 0 must not be passed, as it would pass
// the test and index before the first line. A line past the end reads like a blank one, which lets
// Chosen fall back to the other name.
std::string LineOf(const DropFile& dropFile, std::size_t number) {
  return number <= dropFile.lines.size() ? Trimmed(dropFile.lines[number - 1]) : "";
}

std::string Chosen(const std::string& realName, const std::string& handle, PosterChoice choice) {
  const std::string& first = choice == PosterChoice::RealName ? realName : handle;
  return first.empty() ? (choice == PosterChoice::RealName ? handle : realName) : first;
}

}  // namespace

namespace {

// `name` in `directory`, joined by the directory's own separator ("\\" where
// it holds one, "/" otherwise); with an empty `name`, the directory with its
// final separator.
std::string Joined(const std::string& directory, const std::string& name) {
  // `directory` must not be empty, since back() needs a byte; the callers put "." in its place or
  // leave the join out.
  const char last = directory.back();
  if (last == '/' || last == '\\') return directory + name;
  return directory + (directory.find('\\') != std::string::npos ? "\\" : "/") + name;
}

}  // namespace

// Expects the bare file name: with a directory in front nothing matches, so ReadDropFile cuts that
// part off first.
std::optional<DropFileKind> DropFileKindOfName(std::string_view fileName) {
  if (SameDosName(fileName, "DOOR32.SYS")) return DropFileKind::Door32Sys;
  if (IsNumberedDorInfoName(fileName)) return DropFileKind::DorInfo;
  if (SameDosName(fileName, "DOOR.SYS")) return DropFileKind::DoorSys;
  if (SameDosName(fileName, "CHAIN.TXT")) return DropFileKind::ChainTxt;
  return std::nullopt;
}

std::optional<std::string> FindDropFile(const std::string& directory,
                                        std::optional<unsigned> node) {
  FileServices& files = CurrentFileServices();
  const std::string where = Joined(directory.empty() ? "." : directory, "");
  std::vector<std::string> names;
  if (files.List(where, names) != FileFault::None) return std::nullopt;
  struct Candidate {
    std::string name;
    std::int64_t modified;
  };
  std::vector<Candidate> candidates;
  for (const std::string& name : names) {
    // The name is tested first, so the status is asked for possible drop files alone. A directory
    // that happens to be called DOOR.SYS is passed over here.
    FileStatus status;
    if (!DropFileKindOfName(name) || files.Status(where + name, status) != FileFault::None ||
        status.kind != EntryKind::File) {
      continue;
    }
    candidates.push_back({name, status.modified});
  }
  using Test = bool (*)(std::string_view);
  // The order is the precedence, and the loop below picks out the DORINFO steps by their indexes 1
  // and 2, so a step added or moved here needs those numbers changed too.
  const Test steps[] = {
      [](std::string_view name) { return SameDosName(name, "DOOR32.SYS"); },
      [](std::string_view name) { return SameDosName(name, kDropFileName.view()); },
      [](std::string_view name) { return IsNumberedDorInfoName(name); },
      [](std::string_view name) { return SameDosName(name, "DOOR.SYS"); },
      [](std::string_view name) { return SameDosName(name, "CHAIN.TXT"); },
  };
  const std::string nodeDorInfo = node ? "DORINFO" + std::to_string(*node) + ".DEF" : "";
  for (std::size_t step = 0; step < std::size(steps); ++step) {
    const bool nodeStep = node && (step == 1 || step == 2);  // the DORINFO steps
    // The newest match of a step wins, and on equal times the one listed first stays. A later step
    // is tried only when this one found nothing, so an old DOOR32.SYS still beats a newer
    // DOOR.SYS.
    const Candidate* found = nullptr;
    for (const Candidate& candidate : candidates) {
      if (nodeStep ? !SameDosName(candidate.name, nodeDorInfo) : !steps[step](candidate.name)) {
        continue;
      }
      // A stale copy under another case (door.sys beside DOOR.SYS) loses to
      // the one the host wrote for this call.
      if (!found || candidate.modified > found->modified) found = &candidate;
    }
    // Gives the name as the directory lists it, not as the step spells it, so it also opens where
    // file names are case-sensitive.
    if (found) return directory.empty() ? found->name : Joined(directory, found->name);
  }
  return std::nullopt;
}

void RemoveOwnStaleFiles(const std::string& directory) {
  FileServices& files = CurrentFileServices();
  const std::string place = Joined(directory.empty() ? "." : directory, "");
  FileHandle handle;
  if (files.Open(place + kDropFileName.bytes(), FileMode::Read, handle) != FileFault::None) return;
  char start[64];
  std::size_t got = 0;
  // A failed read is not acted on until the handle is closed, so no path leaves it open.
  const FileFault read = files.Read(handle, start, sizeof start, got);
  (void)files.Close(handle);
  // Its first line, ended by CR or LF, is this program's mark.
  const std::string_view bytes(start, got);
  // A first line that does not end within the 64 bytes is taken as foreign and nothing is removed;
  // the 13-byte mark fits well inside.
  const std::size_t end = bytes.find_first_of("\r\n");
  if (read != FileFault::None || end == std::string_view::npos ||
      bytes.substr(0, end) != kOwnDorInfoMark) {
    return;
  }
  // The mark in the one file vouches for both: an answer file without a marked drop file beside it
  // stays.
  for (const Text* own : {&kDropFileName, &kAnswerFileName}) {
    const std::string& name = own->bytes();
    if (files.Remove(place + name) == FileFault::None) {
      LogLine("removed " + ShownFileName(place + name) + ", left by an earlier corvanto-post");
    }
  }
}

DropFile ReadDropFile(const std::string& path) {
  const std::string& name = path;
  const std::optional<DropFileKind> kind =
      DropFileKindOfName(std::string_view(path).substr(DirectoryPart(path).size()));
  // RefusePost must not return, as `kind` is dereferenced below.
  if (!kind) {
    RefusePost("the drop file " + name +
               " is none of DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF, DOOR.SYS, CHAIN.TXT");
  }
  FileStatus status;
  const FileFault fault = CurrentFileServices().Status(name, status);
  if (fault != FileFault::None) {
    RefusePost("the drop file " + name + " cannot be looked at: " + FaultReason(fault));
  }
  if (status.kind != EntryKind::File) {
    RefusePost("the drop file " + name +
               (status.kind == EntryKind::Missing ? " is missing" : " is not a file"));
  }
  struct Needs {
    std::size_t read;     // lines read at most
    std::size_t nameEnd;  // the last line the caller's name needs
    const char* where;    // for the log
  };
  // Read as far as the caller's security level, which the check of who may
  // post needs; only the name's lines must be there.
  const Needs needs = *kind == DropFileKind::Door32Sys ? Needs{8, 7, "on lines 6 and 7"}
                      : *kind == DropFileKind::DorInfo ? Needs{12, 8, "on lines 7 and 8"}
                      : *kind == DropFileKind::DoorSys ? Needs{36, 10, "on lines 10 and 36"}
                                                       : Needs{11, 3, "on lines 2 and 3"};
  SetPostStep("the drop file " + name);
  DropFile dropFile{*kind, path, {}};
  TextFile file = OpenInput(Text(name), LineEnds::CarriageReturnOrLineFeed);
  while (dropFile.lines.size() < needs.read) {
    std::string line;
    const LineRead read = ReadLineWithin(file, kDropFileLineLimit, line);
    if (read == LineRead::End) break;
    if (read == LineRead::TooLong) {
      RefusePost("line " + std::to_string(dropFile.lines.size() + 1) + " of the drop file " + name +
                 " is longer than " + std::to_string(kDropFileLineLimit) + " bytes");
    }
    dropFile.lines.push_back(std::move(line));
  }
  CloseFile(file);
  SetPostStep("");
  // Counts lines, not what they hold: a DOOR.SYS of 20 lines passes and simply has no handle, and
  // a blank name line passes too, leaving CallerNameOf to give an empty name.
  if (dropFile.lines.size() < needs.nameEnd) {
    RefusePost("the drop file " + name + " ends after line " +
               std::to_string(dropFile.lines.size()) + ": its kind names the caller " +
               needs.where);
  }
  return dropFile;
}

std::string CallerNameOf(const DropFile& dropFile, PosterChoice choice) {
  switch (dropFile.kind) {
    case DropFileKind::Door32Sys:
      return Chosen(LineOf(dropFile, 6), LineOf(dropFile, 7), choice);
    case DropFileKind::DoorSys:
      return Chosen(LineOf(dropFile, 10), LineOf(dropFile, 36), choice);
    case DropFileKind::ChainTxt:
      return Chosen(LineOf(dropFile, 3), LineOf(dropFile, 2), choice);
    case DropFileKind::DorInfo: {
      // `choice` plays no part here, as the two lines are halves of one name.
      const std::string first = LineOf(dropFile, 7);
      const std::string last = LineOf(dropFile, 8);
      if (last.empty() || last == first) return first;
      if (first.empty()) return last;
      return first + " " + last;
    }
  }
  return "";
}

std::optional<std::uint64_t> SecurityLevelOf(const DropFile& dropFile) {
  // These numbers must stay within the lines ReadDropFile reads for the kind (8, 36, 12 and 11),
  // or the level would always come out as missing.
  const std::size_t line = dropFile.kind == DropFileKind::Door32Sys ? 8
                           : dropFile.kind == DropFileKind::DoorSys ? 15
                                                                    : 11;
  return HandleNumber(LineOf(dropFile, line));
}

std::string SysopNameOf(const DropFile& dropFile) {
  if (dropFile.kind == DropFileKind::DoorSys) return LineOf(dropFile, 35);
  if (dropFile.kind != DropFileKind::DorInfo) return "";
  const std::string first = LineOf(dropFile, 2);
  const std::string last = LineOf(dropFile, 3);
  if (last.empty() || last == first) return first;
  if (first.empty()) return last;
  return first + " " + last;
}

std::optional<int> ScreenRowsOf(const DropFile& dropFile) {
  if (dropFile.kind != DropFileKind::DoorSys) return std::nullopt;
  // The range is checked on the 64-bit number, so the cast to int cannot cut a huge value down to
  // a plausible one.
  const std::optional<std::uint64_t> rows = HandleNumber(LineOf(dropFile, 21));
  if (!rows || *rows < 5 || *rows > 250) return std::nullopt;
  return static_cast<int>(*rows);
}

std::optional<std::uint64_t> HandleNumber(std::string_view text) {
  constexpr std::uint64_t kLargest = INT64_MAX;
  if (text.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    const std::uint64_t value = static_cast<std::uint64_t>(digit - '0');
    // Tested before multiplying, so the sum cannot pass the limit. With 922337203685477580 so far,
    // a digit 7 gives exactly 2^63 - 1 and is taken, while for 8 the bound drops to
    // 922337203685477579 and the text is refused.
    if (number > (kLargest - value) / 10) return std::nullopt;
    number = number * 10 + value;
  }
  return number;
}

std::optional<std::uint64_t> TelnetHandleOf(const DropFile& dropFile) {
  constexpr std::string_view kTelnet = "2";
  // Compared as text after trimming, so " 2 " counts as telnet but "02" does not.
  if (dropFile.kind != DropFileKind::Door32Sys || LineOf(dropFile, 1) != kTelnet) {
    return std::nullopt;
  }
  return HandleNumber(LineOf(dropFile, 2));
}

}  // namespace corvanto
