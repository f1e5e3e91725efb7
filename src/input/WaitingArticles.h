#pragma once

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"

namespace corvanto {

/// The waiting room: a directory beside the bulletins (BulletinNames'
/// `waiting`, "NEWS.WAIT") that holds each article a caller has sent and
/// that is not yet in the bulletins, one entry directory per article. An
/// entry's name sorts in the order the articles were saved:
/// YYYYMMDD-HHMMSS-NNNN-PID (local time to the second, a sequence within
/// that second, the saving process). Inside it stand the answer file
/// CORVANTO.ASW, the DORINFO1.DEF that names the poster (none for a caller
/// without a name), WAITING.INF (when it was saved, the poster, the door's
/// command tail) and POSTING.LCK, the lock that one process at a time holds
/// while it saves or posts the entry. The door runs inside the entry, where
/// its tail reaches the bulletins. An entry may also hold STATE.INF, which
/// takes it out of the posting order (set aside: its content is bad), until
/// the sysop drops it or asks for it alone.
///
/// What lies in the room is input: an entry is a real directory, never a
/// link, and its files are read through no link and only when they are
/// regular files.

inline constexpr char kWaitingInfoName[] = "WAITING.INF";
inline constexpr char kWaitingLockName[] = "POSTING.LCK";
inline constexpr char kWaitingStateName[] = "STATE.INF";

/// What the door reads in an entry's tail, as far as the waiting room
/// checks it before the door runs on it.
struct DoorTailReading {
  bool readable = false;       // the door takes the tail without a stop
  std::string bulletinStem;    // its textfiles directory and prefix, as run inside the entry
  std::string waitingRoom;     // that board's waiting room, named the same way
  std::string postedDate;      // the /DATED( date; empty: none
  bool helpRequested = false;  // the door would show its help and post nothing
  bool keepsAnswer = false;    // /NOKILL
  bool keepsNameCase = false;  // /KEEPCASE
};

/// How the door reads a tail. The door's rules live above this room, so a
/// program that reads entries sets them once, before it does; without them
/// every entry waits, unposted, as one that cannot be read now.
using DoorTailReader = DoorTailReading (*)(const std::string& tail);
void UseDoorTailReader(DoorTailReader reader);

/// What one entry holds.
struct WaitingArticle {
  std::string answer;            // the bytes of CORVANTO.ASW
  std::string dorInfo;           // the bytes of DORINFO1.DEF; empty: none
  std::string poster;            // as the door will post it, for the sysop's list and the log
  std::string doorTail;          // the door's command tail, run inside the entry
  LocalTime savedAt;             // when it was saved, local time
  bool doorKeepsAnswer = false;  // the tail holds /NOKILL: the door leaves the answer file
  std::string problem;           // why it is set aside or cannot be read now
};

/// One entry held by this process (its POSTING.LCK locked).
struct WaitingClaim {
  std::string room;  // the waiting room, a DOS directory ending with "\"
  std::string name;  // the entry's name
  FileHandle lock;   // the held POSTING.LCK
  bool held = false;

  std::string Directory() const { return room + name + "\\"; }
};

/// The waiting room's DOS name with its final "\" from BulletinNames' `waiting`.
std::string WaitingRoomOf(const std::string& waitingName);

/// Saves `article` as a new entry, durably: the waiting room is made when
/// missing, the entry's files are written and put on the disk, WAITING.INF
/// last (written under a temporary name and renamed, so an entry without it
/// is one whose saving never ended), then the entry and the room are put on
/// the disk. The entry stays claimed (`claim`). On a fault nothing is left
/// of the entry and the fault is given.
FileFault SaveWaitingArticle(const std::string& room, const WaitingArticle& article,
                             WaitingClaim& claim);

/// The names of the room's entries, oldest first; none when the room is
/// missing. Other names in the room are not entries and are left alone.
std::vector<std::string> WaitingEntryNames(const std::string& room);

/// True when `name` has the form of an entry's name.
bool IsWaitingEntryName(const std::string& name);

/// What a claim found in its entry.
enum class EntryContent {
  Waiting,     // a whole entry whose answer file still waits
  Posted,      // a whole entry whose answer file the door has used up
  Unfinished,  // no WAITING.INF: the saving process ended before it was whole
  Unreadable,  // its files cannot be read now (a passing fault): it keeps its place
  Refused,     // its content is bad (a link, no regular file, a form or tail the checks refuse)
  SetAside,    // its STATE.INF takes it out of the order
  Gone,        // another process removed it meanwhile
};

/// Claims the entry `name`, waiting up to `waitSeconds` for another process
/// that holds it: false when it still holds it then, or the entry is gone.
bool ClaimWaitingEntry(const std::string& room, const std::string& name, WaitingClaim& claim,
                       int waitSeconds = 0);

/// What the claimed entry holds now; `article` is read for a whole entry
/// (its answer only while it waits), with its poster as the door will post
/// it (from DORINFO1.DEF, SysOp without one). Its tail is read by the
/// door's rules and must name this room's board from inside the entry, the
/// day the entry was saved, and no help screen; Refused otherwise, as for
/// an entry that is a link, a file that is a link or no regular file, and
/// a WAITING.INF or DORINFO1.DEF that the door could not take. `problem`
/// says why, for Refused, SetAside and Unreadable.
EntryContent ReadWaitingEntry(const WaitingClaim& claim, WaitingArticle& article);

/// Why the name `name` in the room is no entry that can be claimed (a
/// symbolic link, a file); empty for a directory, or where nothing stands.
std::string EntryPlaceProblem(const std::string& room, const std::string& name);

/// Sets the claimed entry aside for `problem`: STATE.INF is written under a
/// name of its own, put on the disk and renamed into place. Posting runs
/// pass over it from then on; the fault where it could not be written.
FileFault SetWaitingEntryAside(const WaitingClaim& claim, const std::string& problem);

/// Takes the claimed entry's STATE.INF away, so that the next post reads
/// and checks it anew.
FileFault ClearWaitingEntryState(const WaitingClaim& claim);

/// Removes the name `name` of the room that is a link or a file, not an
/// entry's directory: the name alone, never what a link names.
FileFault RemoveStrayEntry(const std::string& room, const std::string& name);

/// What removing the entry leaves in it: each name that is none of an
/// entry's own files, and each of those that is a link or a directory,
/// with what it is ("EXTRA.TXT", "CORVANTO.ASW (a symbolic link)").
std::vector<std::string> EntryStrangers(const WaitingClaim& claim);

/// Lets the entry go, still waiting.
void ReleaseWaitingEntry(WaitingClaim& claim);

/// Removes the claimed entry, a real directory, and the entry's own files
/// in it (the names above and their temporary names), then puts the room
/// on the disk. A file or the directory that another process removed first
/// is no fault; false when the entry could not be removed whole (it is left
/// for the next run, which removes it again): a name that is none of its
/// own, or one of its own that is a link or a directory, is left, and the
/// log names it.
bool RemoveWaitingEntry(WaitingClaim& claim);

}  // namespace corvanto
