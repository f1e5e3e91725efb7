#include "post/Preflight.h"

#include <algorithm>

#include "bulletin/BulletinNames.h"
#include "doorline/CommandLine.h"
#include "doorline/DoorTail.h"
#include "doorline/RunSettings.h"
#include "input/BoardLocks.h"
#include "input/BoardSettings.h"
#include "input/WaitingArticles.h"
#include "platform/ChildProgram.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "post/PostStop.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void RefuseOnFault(FileFault fault, const std::string& what) {
  if (fault == FileFault::DeviceIoError) {
    RefusePost(what + ": the disk or the network file system reported a read or write error");
  }
  if (fault != FileFault::None) RefusePost(what + ": " + FaultReason(fault));
}

// The door is run once as it is to be run, asked only for its version,
// in a directory of its own so that nothing of the host's is in reach.
void CheckDoor(const std::string& door) {
  FileStatus status;
  const FileFault fault = CurrentFileServices().Status(door, status);
  if (fault != FileFault::None || status.kind != EntryKind::File) {
    RefusePost("the door program " + door + " is missing" +
               (fault != FileFault::None ? std::string(": ") + FaultReason(fault) : ""));
  }
  const std::string directory = MakePrivateDirectory();
  if (directory.empty()) RefusePost("no private directory can be made for the door's run");
  const int exitStatus =
      RunChildProgram(AbsoluteName(door), directory, "--version", ChildStreams::NullDevice);
  (void)CurrentFileServices().RemoveEmptyDirectory(directory);
  if (exitStatus < 0) RefusePost("the door program " + door + " cannot be started");
  if (exitStatus != 0) {
    RefusePost("the door program " + door + " does not run: asked for its version, it ended with " +
               std::to_string(exitStatus));
  }
}

void CheckTail(const std::string& tail, const std::string& door) {
  const std::size_t longest =
      std::min<std::size_t>(Text::kMaxLength, LongestChildCommandTail(door));
  if (tail.size() > longest) {
    RefusePost("the door's command line is " + std::to_string(tail.size()) +
               " bytes long; the door takes " + std::to_string(longest) + " at most");
  }
  if (tail.find('\r') != std::string::npos) {
    RefusePost("the door's arguments hold a CR, where the door's command line ends");
  }
}

// Why a textfiles directory that does not exist looks cut short: its
// switch lacks its ")" in the arguments as the host gave them, or it is the
// start of a longer name beside it.
std::string CutHint(const std::string& arguments, const std::string& directory) {
  const std::string bytes = UpperCase(Text(arguments.substr(0, Text::kMaxLength))).bytes();
  const std::size_t found = bytes.rfind(kTextfilesSwitch);
  if (found != std::string::npos && bytes.find(')', found) == std::string::npos) {
    return "its /TXTFILES( has no closing parenthesis";
  }
  const std::string withoutEnd = directory.substr(0, directory.size() - 1);
  const std::string parent = DirectoryPart(withoutEnd);
  const std::string last = withoutEnd.substr(parent.size());
  if (last.empty()) return "";
  std::vector<std::string> entries;
  if (CurrentFileServices().List(parent.empty() ? ".\\" : parent, entries) != FileFault::None) {
    return "";
  }
  for (const std::string& entry : entries) {
    if (entry.size() > last.size() &&
        SameDosName(std::string_view(entry).substr(0, last.size()), last)) {
      return "it is the start of the name " + entry + " there";
    }
  }
  return "";
}

void CheckTextfilesDirectory(const PostPlan& plan, const BulletinNames& names,
                             const std::string& directory) {
  FileStatus status;
  const FileFault fault = CurrentFileServices().Status(names.ansi.bytes(), status);
  if (fault == FileFault::PathNotFound) {
    const std::string hint = CutHint(plan.arguments, directory);
    if (!hint.empty()) {
      RefusePost("the textfiles directory " + NativeFileName(directory) + " does not exist, and " +
                 hint + ": the host likely cut the command line, which is " +
                 std::to_string(plan.startedLength) + " characters long");
    }
  }
  RefuseOnFault(fault,
                "the textfiles directory " + NativeFileName(directory) + " cannot be looked into");
}

// A bulletin of the board `names` can be opened for reading; one that
// another node is replacing meanwhile is opened again under the lock.
void CheckReadable(const BulletinNames& names, const std::string& target) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  const FileFault fault = OpenBulletinToRead(names, target, handle);
  if (fault == FileFault::None) (void)files.Close(handle);
  // Gone for good under the lock: there is no bulletin, which the door makes.
  FileStatus status;
  if (fault == FileFault::FileNotFound && files.Status(target, status) == FileFault::None &&
      status.kind == EntryKind::Missing) {
    return;
  }
  RefuseOnFault(fault, "the bulletin " + NativeFileName(target) + " cannot be read");
}

// A probe file that a killed check left: a check's probe lives for a
// moment, and the check holds its lock from right after making it until it
// has removed it, so one that is a minute older than this check's own
// (`made`, by the file system's clock) and whose lock is free is no live
// check's. It goes with the bulletin's second name of the same tail.
void ClearKilledProbes(const std::string& directory, const std::string& fileName,
                       const std::string& made) {
  constexpr std::int64_t kProbeAgeSeconds = 60;
  FileServices& files = CurrentFileServices();
  FileStatus own;
  std::vector<std::string> entries;
  if (files.Status(made, own) != FileFault::None ||
      files.List(WhereOf(directory), entries) != FileFault::None) {
    return;
  }
  for (const std::string& entry : entries) {
    if (!IsProbeOf(entry, fileName) ||
        !SameDosName(std::string_view(entry).substr(entry.size() - kProbeSuffix.size()),
                     kProbeSuffix)) {
      continue;
    }
    FileStatus status;
    if (files.Status(directory + entry, status) != FileFault::None ||
        status.kind != EntryKind::File ||
        own.modified - status.modified < kProbeAgeSeconds * kModifiedTicksPerSecond) {
      continue;
    }
    FileHandle held;
    if (files.Lock(directory + entry, 0, held) != FileFault::None) continue;
    const std::string stem = entry.substr(0, entry.size() - kProbeSuffix.size());
    (void)files.Remove(directory + stem + std::string(kProbeAsideSuffix));
    (void)files.Remove(directory + entry);
    (void)files.Unlock(held);
  }
}

constexpr std::string_view kProbeBytes = "probe\r\n";

// A new file made beside the bulletin and locked for as long as it stands,
// so that no other check takes it for a killed one's; empty where another
// check took it before its lock was on (it is then made again).
std::string MakeProbe(const std::string& where, const std::string& fileName,
                      const std::string& target, FileHandle& held) {
  FileServices& files = CurrentFileServices();
  FileHandle handle;
  std::string made;
  RefuseOnFault(files.CreateUnique(where, fileName + ".", std::string(kProbeSuffix), handle, made),
                "no new file can be made in the directory " + NativeFileName(where) +
                    " of the bulletin " + NativeFileName(target));
  // Its bytes tell it from an empty file of the same name that a clearing
  // check's lock made after it was taken away.
  const FileFault written = files.Write(handle, kProbeBytes.data(), kProbeBytes.size());
  (void)files.Close(handle);
  if (written != FileFault::None) (void)files.Remove(made);
  RefuseOnFault(written, "no new file can be written in the directory " + NativeFileName(where) +
                             " of the bulletin " + NativeFileName(target));
  constexpr int kProbeLockSeconds = 2;
  const FileFault locked = files.Lock(made, kProbeLockSeconds, held);
  // Where the file system cannot lock files, the board's lock below says
  // so; the probe goes on unguarded.
  if (locked == FileFault::LocksUnavailable) return made;
  if (locked != FileFault::None) {
    (void)files.Remove(made);
    RefuseOnFault(locked, "the new file " + NativeFileName(made) + " cannot be locked");
  }
  FileStatus status;
  if (files.Status(made, status) == FileFault::None && status.kind == EntryKind::File &&
      status.length == static_cast<std::int64_t>(kProbeBytes.size())) {
    return made;
  }
  // Taken away meanwhile; an empty file of its name is what a lock made
  // after that, this one's or a clearing check's, and goes too.
  if (status.kind == EntryKind::File && status.length == 0) (void)files.Remove(made);
  (void)files.Unlock(held);
  held = FileHandle{};
  return "";
}

// True for what a link from the bulletin's name gives while another node
// replaces it: the old one already gone, or (a network file system's
// client that still names the file it replaced) a read or write error.
bool MetAReplacement(FileFault fault) {
  return fault == FileFault::FileNotFound || fault == FileFault::DeviceIoError;
}

// The bulletin's second name, as the commit keeps it aside. A link that met
// another node's replacement is made again under the lock, each time after
// the bulletin was opened by its name, which has the client look the name
// up afresh.
FileFault KeepAsideProbe(const BulletinNames& names, const std::string& target,
                         const std::string& aside) {
  FileServices& files = CurrentFileServices();
  const FileFault kept = files.KeepCopy(target, aside);
  if (!MetAReplacement(kept)) return kept;
  FileHandle lock;
  if (files.Lock(names.lock.bytes(), WaitLimitSeconds(), lock) != FileFault::None) return kept;
  FileFault again = kept;
  for (int attempt = 0; attempt < 3 && MetAReplacement(again); ++attempt) {
    FileHandle read;
    if (files.Open(target, FileMode::Read, read) == FileFault::None) (void)files.Close(read);
    again = files.KeepCopy(target, aside);
  }
  (void)files.Unlock(lock);
  return again;
}

// What the door's commit does beside a bulletin: a new file made there,
// the old bulletin kept aside under a second name, both removed again. The
// probe's names are its own, which no commit clears as its leftovers.
void CheckReplaceable(const BulletinNames& names, const std::string& bulletin) {
  FileServices& files = CurrentFileServices();
  std::string target;
  RefuseOnFault(files.FinalName(bulletin, target),
                "the bulletin " + NativeFileName(bulletin) + " cannot be found");
  FileStatus status;
  RefuseOnFault(files.Status(target, status),
                "the bulletin " + NativeFileName(target) + " cannot be looked at");
  if (status.kind == EntryKind::Directory || status.kind == EntryKind::Other) {
    RefusePost("the bulletin " + NativeFileName(target) + " is not a file");
  }
  if (status.kind == EntryKind::File) CheckReadable(names, target);
  const std::string directory = DirectoryPart(target);
  const std::string where = WhereOf(directory);
  const std::string fileName = target.substr(directory.size());
  FileHandle held;
  std::string made;
  for (int attempt = 0; attempt < 3 && made.empty(); ++attempt) {
    made = MakeProbe(where, fileName, target, held);
  }
  if (made.empty()) RefusePost("the new file beside " + NativeFileName(target) + " did not stay");
  ClearKilledProbes(directory, fileName, made);
  FileFault kept = FileFault::None;
  std::string aside;
  if (status.kind == EntryKind::File) {
    aside = made.substr(0, made.size() - kProbeSuffix.size()) + std::string(kProbeAsideSuffix);
    kept = KeepAsideProbe(names, target, aside);
  }
  if (kept == FileFault::None && !aside.empty()) (void)files.Remove(aside);
  const FileFault removed = files.Remove(made);
  if (held.value != FileHandle{}.value) (void)files.Unlock(held);
  RefuseOnFault(
      kept, "the bulletin " + NativeFileName(target) + " cannot be kept aside for its replacement");
  RefuseOnFault(removed, "the file " + NativeFileName(made) + " cannot be removed again");
}

// The lock as the door takes it (made where it is missing), let go at
// once; a lock that another node holds right now is no failure. A file
// system whose locks do not reach the other machines, or fail, is refused.
void CheckLock(const BulletinNames& names) {
  const BoardLockCheck check = BoardLockProblem(names, MissingLock::Make);
  if (!check.problem.empty()) RefusePost(check.problem);
  const FileFault fault = check.lockFault;
  if (fault == FileFault::None) return;
  FileStatus status;
  if (fault == FileFault::PermissionDenied &&
      CurrentFileServices().Status(names.lock.bytes(), status) == FileFault::None &&
      status.kind == EntryKind::File) {
    return;
  }
  RefuseOnFault(fault, "the lock file " + NativeFileName(names.lock.bytes()) + " cannot be opened");
}

// The waiting room takes the article once the caller has typed it, and the
// door posts each entry from inside it: this user must be able to make a
// file in the room and in every entry there (a room or entry that root
// made as root shuts every other user out).
void CheckWaitingRoom(const std::string& waiting) {
  FileServices& files = CurrentFileServices();
  // Looked for in the listing of its directory: a run that finds no room
  // names it in no file call before it saves the article.
  const std::string directory = DirectoryPart(waiting);
  std::vector<std::string> names;
  if (files.List(WhereOf(directory), names) != FileFault::None ||
      std::none_of(names.begin(), names.end(), [&](const std::string& name) {
        return SameDosName(name, std::string_view(waiting).substr(directory.size()));
      })) {
    return;  // a missing room is made beside the bulletins, as shown above
  }
  const std::string room = WaitingRoomOf(waiting);
  std::vector<std::string> places{room};
  for (const std::string& entry : WaitingEntryNames(room)) places.push_back(room + entry + "\\");
  for (const std::string& place : places) {
    FileHandle handle;
    std::string made;
    const FileFault fault = files.CreateUnique(place, "PROBE.", ".TMP", handle, made);
    if (fault == FileFault::None) {
      (void)files.Close(handle);
      (void)files.Remove(made);
      continue;
    }
    if (fault == FileFault::PathNotFound) continue;  // an entry posted meanwhile
    RefuseOnFault(fault, place == room ? "the waiting room " + NativeFileName(waiting) +
                                             " cannot take a new article"
                                       : "the waiting article " + NativeFileName(place) +
                                             " cannot be posted by this user");
  }
}

}  // namespace

void CheckPostCanSucceed(const PostPlan& plan) {
  CheckDoor(plan.door);
  // The door is started by its full name, which the command line holds too.
  const std::string started = AbsoluteName(plan.door);
  for (const std::string& tail : plan.tails) CheckTail(tail, started);
  const std::string given = plan.tails.empty() ? std::string() : plan.tails.front();
  const Text tail = CommandTailOf(given);
  if (HelpRequested(tail)) {
    RefusePost("the door's arguments " + Quoted(plan.arguments) +
               " ask for its help screen (HELP or ?), which posts nothing");
  }
  SetPostStep("the door's arguments " + Quoted(plan.arguments));
  const RunSettings settings = BuildRunSettings(tail);
  SetPostStep("");
  const BulletinNames names = NamesOf(settings.textfilesDir, settings.filePrefix);
  CheckTextfilesDirectory(plan, names, settings.textfilesDir.bytes());
  if (const std::string problem = LockReachProblem(names, ConfiguredOneMachine());
      !problem.empty()) {
    RefusePost(problem);
  }
  for (const Bulletin bulletin : {Bulletin::Ansi, Bulletin::Ascii}) {
    CheckReplaceable(names, names.Of(bulletin).bytes());
  }
  CheckLock(names);
  CheckWaitingRoom(names.waiting.bytes());
}

}  // namespace corvanto
