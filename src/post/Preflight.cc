#include "post/Preflight.h"

#include <algorithm>

#include "bulletin/BulletinNames.h"
#include "door/CommandLine.h"
#include "door/RunSettings.h"
#include "input/WaitingArticles.h"
#include "platform/ChildProgram.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "post/DoorTail.h"
#include "post/PostStop.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

std::string startedCommandLine;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void RefuseOnFault(FileFault fault, const std::string& what) {
  if (fault != FileFault::None) RefusePost(what + ": " + FileFaultMessage(fault));
}

// The door is run once as it is to be run, asked only for its version,
// in a directory of its own so that nothing of the host's is in reach.
void CheckDoor(const std::string& door) {
  FileStatus status;
  const FileFault fault = CurrentFileServices().Status(door, status);
  if (fault != FileFault::None || status.kind != EntryKind::File) {
    RefusePost("the door program " + door + " is missing" +
               (fault != FileFault::None ? std::string(": ") + FileFaultMessage(fault) : ""));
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

void CheckTextfilesDirectory(const std::string& arguments, const BulletinNames& names,
                             const std::string& directory) {
  FileStatus status;
  const FileFault fault = CurrentFileServices().Status(names.ansi.bytes(), status);
  if (fault == FileFault::PathNotFound) {
    const std::string hint = CutHint(arguments, directory);
    if (!hint.empty()) {
      RefusePost("the textfiles directory " + NativeFileName(directory) + " does not exist, and " +
                 hint + ": the host likely cut the command line, which is " +
                 std::to_string(startedCommandLine.size()) + " characters long");
    }
  }
  RefuseOnFault(fault,
                "the textfiles directory " + NativeFileName(directory) + " cannot be looked into");
}

// What the door's commit does beside a bulletin: a new file made there,
// the old bulletin kept aside under a second name, both removed again. The
// names are those of the commit's own temporary files, which the next run
// clears if this one is killed meanwhile.
void CheckReplaceable(const std::string& bulletin) {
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
  if (status.kind == EntryKind::File) {
    FileHandle handle;
    RefuseOnFault(files.Open(target, FileMode::Read, handle),
                  "the bulletin " + NativeFileName(target) + " cannot be read");
    (void)files.Close(handle);
  }
  const std::string directory = DirectoryPart(target);
  const std::string where = directory.empty() ? ".\\" : directory;
  FileHandle handle;
  std::string made;
  RefuseOnFault(files.CreateUnique(where, target.substr(directory.size()) + ".",
                                   std::string(kReplacementSuffix), handle, made),
                "no new file can be made in the directory " + NativeFileName(where) +
                    " of the bulletin " + NativeFileName(target));
  (void)files.Close(handle);
  FileFault kept = FileFault::None;
  std::string aside;
  if (status.kind == EntryKind::File) {
    aside = made.substr(0, made.size() - kReplacementSuffix.size()) + std::string(kAsideSuffix);
    kept = files.KeepCopy(target, aside);
  }
  const FileFault removed = files.Remove(made);
  if (kept == FileFault::None && !aside.empty()) (void)files.Remove(aside);
  RefuseOnFault(
      kept, "the bulletin " + NativeFileName(target) + " cannot be kept aside for its replacement");
  RefuseOnFault(removed, "the file " + NativeFileName(made) + " cannot be removed again");
}

// The lock as the door takes it, let go at once; a lock that another node
// holds right now is no failure. A missing lock file is made by the door,
// which the new file above has shown it can.
void CheckLock(const std::string& lock) {
  FileServices& files = CurrentFileServices();
  FileStatus status;
  RefuseOnFault(files.Status(lock, status),
                "the lock file " + NativeFileName(lock) + " cannot be looked at");
  if (status.kind == EntryKind::Missing) return;
  FileHandle handle;
  const FileFault fault = files.Lock(lock, 0, handle);
  if (fault == FileFault::None) {
    (void)files.Unlock(handle);
    return;
  }
  if (fault == FileFault::PermissionDenied && status.kind == EntryKind::File) return;
  RefuseOnFault(fault, "the lock file " + NativeFileName(lock) + " cannot be opened");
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

void SetStartedCommandLine(std::string line) { startedCommandLine = std::move(line); }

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
  CheckTextfilesDirectory(plan.arguments, names, settings.textfilesDir.bytes());
  for (const Bulletin bulletin : {Bulletin::Ansi, Bulletin::Ascii}) {
    CheckReplaceable(names.Of(bulletin).bytes());
  }
  CheckLock(names.lock.bytes());
  CheckWaitingRoom(names.waiting.bytes());
}

}  // namespace corvanto
