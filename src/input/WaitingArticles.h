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
/// command tail), POSTING.LCK, the lock that one process at a time holds
/// while it saves, posts or removes the entry, and STATE.INF once a run
/// has recorded what became of it. The door runs inside the entry, where
/// its tail reaches the bulletins.

inline constexpr char kWaitingInfoName[] = "WAITING.INF";
inline constexpr char kWaitingLockName[] = "POSTING.LCK";
inline constexpr char kWaitingStateName[] = "STATE.INF";

/// What became of an entry, as the run that ended it or left it waiting
/// recorded it in the entry (STATE.INF: "state WORD", "reason ..."), so that a run that meets the
/// entry afterwards is told: another node that waited for it, the caller
/// who saved it, the sysop's list.
enum class EntryOutcome {
  None,      // nothing recorded
  Posted,    // its article stands in the bulletins; the entry goes
  Dropped,   // the sysop dropped it; the entry goes
  Held,      // a run could not post it: it waits, and the record says why
  SetAside,  // posting passes over it until the sysop looks at it
};

/// What one entry holds.
struct WaitingArticle {
  std::string answer;            // the bytes of CORVANTO.ASW
  std::string dorInfo;           // the bytes of DORINFO1.DEF; empty: none
  std::string poster;            // as the door shows it, for the sysop's list and the log
  std::string doorTail;          // the door's command tail, run inside the entry
  LocalTime savedAt;             // when it was saved, local time
  bool doorKeepsAnswer = false;  // the tail holds /NOKILL: the door leaves the answer file
  EntryOutcome outcome = EntryOutcome::None;  // as recorded in the entry
  std::string outcomeWhy;                     // the record's reason, for Held and SetAside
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
  Posted,      // an entry whose answer file the door has used up, or recorded as posted
  Ended,       // dropped, or neither WAITING.INF nor answer: its removal was under way
  Unfinished,  // no WAITING.INF: the saving process ended before it was whole
  Unreadable,  // its files cannot be read now (or are none of ours): left alone
  Gone,        // another process removed it meanwhile
};

/// Claims the entry `name`, waiting up to `waitSeconds` for another process
/// that holds it: false when it still holds it then, or the entry is gone
/// (also when it went while this process waited for its lock).
bool ClaimWaitingEntry(const std::string& room, const std::string& name, WaitingClaim& claim,
                       int waitSeconds = 0);

/// What the claimed entry holds now; `article` is read for a whole entry
/// (its answer only while it waits).
EntryContent ReadWaitingEntry(const WaitingClaim& claim, WaitingArticle& article);

/// Lets the entry go, still waiting.
void ReleaseWaitingEntry(WaitingClaim& claim);

/// Records `outcome` in the claimed entry, written under a new temporary
/// name (STATE.INF.*.TMP) and renamed, so that a record is whole or none;
/// `why` for Held and SetAside. A record that cannot be written only says less.
FileFault RecordEntryOutcome(const WaitingClaim& claim, EntryOutcome outcome,
                             const std::string& why = "");

/// Removes the claimed entry and everything in it while the claim is held,
/// its answer file first (so that whatever a kill leaves is never posted
/// again), then records `outcome` when it is not None, then the rest, its
/// lock file and the directory last; only then is the claim let go, so a
/// process that waited for it finds the entry gone or recorded, never half
/// of it. Then puts the room on the disk. A file or the directory that
/// another process removed first is no fault; false when the entry could
/// not be removed whole (it is left for the next run, which removes it
/// again).
bool RemoveWaitingEntry(WaitingClaim& claim, EntryOutcome outcome = EntryOutcome::None);

}  // namespace corvanto
