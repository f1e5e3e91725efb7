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
/// its tail reaches the bulletins. A STATE.INF that says the entry is set
/// aside (its content is bad) takes it out of the posting order until the
/// sysop drops it or asks for it alone; one that says it is held keeps its
/// place; one that says it awaits approval (a board in hold mode) is passed
/// over by every posting run until the sysop approves or drops it.
///
/// What lies in the room is input: an entry is a real directory, never a
/// link, and its files are read through no link and only when they are
/// regular files.

inline constexpr char kWaitingInfoName[] = "WAITING.INF";
inline constexpr char kWaitingLockName[] = "POSTING.LCK";
inline constexpr char kWaitingStateName[] = "STATE.INF";

/// What became of an entry, as the run that ended it, left it waiting or
/// set it aside recorded it in the entry (STATE.INF: "state WORD",
/// "reason ...", "since ..."), so that a run that meets the entry
/// afterwards is told: another node that waited for it, the caller who
/// saved it, the sysop's list.
enum class EntryOutcome {
  None,      // nothing recorded
  Posted,    // its article stands in the bulletins; the entry goes
  Dropped,   // the sysop dropped it; the entry goes
  Held,      // a run could not post it: it waits, and the record says why
  SetAside,  // posting passes over it until the sysop looks at it
  // Saved on a board in hold mode: posting passes over it until the sysop
  // approves it (it is then posted as the door would have posted it) or
  // drops it.
  AwaitingApproval,
};

/// What one entry holds.
struct WaitingArticle {
  std::string answer;            // the bytes of CORVANTO.ASW
  std::string dorInfo;           // the bytes of DORINFO1.DEF; empty: none
  std::string poster;            // as the door will post it, for the sysop's list and the log
  std::string doorTail;          // the door's command tail, run inside the entry
  LocalTime savedAt;             // when it was saved, local time
  bool doorKeepsAnswer = false;  // the tail holds /NOKILL: the door leaves the answer file
  std::string problem;           // why it is set aside or cannot be read now
  // As recorded in the entry. SaveWaitingArticle records AwaitingApproval
  // with the entry itself.
  EntryOutcome outcome = EntryOutcome::None;
  std::string outcomeWhy;  // the record's reason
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
/// the disk. An article whose `outcome` is AwaitingApproval has its
/// STATE.INF written before WAITING.INF, so the entry is never whole
/// without it. The entry stays claimed (`claim`). On a fault nothing is left
/// of the entry and the fault is given.
FileFault SaveWaitingArticle(const std::string& room, const WaitingArticle& article,
                             WaitingClaim& claim);

/// The names of the room's entries, oldest first; none when the room is
/// missing. Other names in the room are not entries and are left alone.
std::vector<std::string> WaitingEntryNames(const std::string& room);

/// The posters (as the door will post them) of the room's entries that are
/// still to be posted: those that wait, are held or await the sysop's
/// approval. The entries are read without claiming them; one that does not
/// read whole now, is set aside or has ended is not counted.
std::vector<std::string> PostersStillWaiting(const std::string& room);

/// True when `name` has the form of an entry's name.
bool IsWaitingEntryName(const std::string& name);

/// What a claim found in its entry.
enum class EntryContent {
  Waiting,     // a whole entry whose answer file still waits
  Posted,      // an entry whose answer file the door has used up, or recorded as posted
  Ended,       // dropped, or neither WAITING.INF nor answer: its removal was under way
  Unfinished,  // no WAITING.INF: the saving process ended before it was whole
  Unreadable,  // its files cannot be read now (a passing fault): it keeps its place
  Refused,     // its content is bad (a link, no regular file, a form or tail the checks refuse)
  SetAside,    // its STATE.INF takes it out of the order
  AwaitingApproval,  // a whole entry, read as Waiting is, that waits for the sysop's approval
  Gone,              // another process removed it meanwhile
};

/// Claims the entry `name`, waiting up to `waitSeconds` for another process
/// that holds it: false when it still holds it then, or the entry is gone
/// (also when it went while this process waited for its lock).
bool ClaimWaitingEntry(const std::string& room, const std::string& name, WaitingClaim& claim,
                       int waitSeconds = 0);

/// What the claimed entry holds now; `article` is read for a whole entry
/// (its answer only while it waits), with its poster as the door will post
/// it (from DORINFO1.DEF, SysOp without one). Its tail is read by the
/// door's rules and must name this room's board from inside the entry, the
/// day the entry was saved, and no help screen; Refused otherwise, as for
/// an entry that is a link, a file that is a link or no regular file, and
/// a WAITING.INF or DORINFO1.DEF that the door could not take. Its
/// STATE.INF decides first: posted reads as Posted, dropped as Ended, held
/// as an entry that still waits (`outcome` and `outcomeWhy` tell it), set
/// aside or a state this version does not know as SetAside, awaiting
/// approval as AwaitingApproval once the whole entry has read as one that
/// waits (else as what it read as). `problem`
/// says why, for Refused, SetAside and Unreadable.
EntryContent ReadWaitingEntry(const WaitingClaim& claim, WaitingArticle& article);

/// Why the name `name` in the room is no entry that can be claimed (a
/// symbolic link, a file); empty for a directory, or where nothing stands.
std::string EntryPlaceProblem(const std::string& room, const std::string& name);

/// Sets the claimed entry aside for `problem`: STATE.INF is written under a
/// name of its own (as RecordEntryOutcome writes it), put on the disk and
/// renamed into place. Posting runs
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

/// Records `outcome` in the claimed entry, written under a new temporary
/// name (STATE.INF.*.TMP) and renamed, so that a record is whole or none;
/// `why` tells the reason. A record that cannot be written only says less.
FileFault RecordEntryOutcome(const WaitingClaim& claim, EntryOutcome outcome,
                             const std::string& why = "");

/// Removes the claimed entry, a real directory, and the entry's own files
/// in it (the names above and their temporary names) while the claim is
/// held: its answer file first (so that whatever a kill leaves is never
/// posted again), then records `outcome` when it is not None, then the
/// rest, its record, its lock file and the directory last; only then is
/// the claim let go, so a process that waited for it finds the entry gone
/// or recorded, never half of it. Then puts the room on the disk. A file
/// or the directory that another process removed first is no fault; false
/// when the entry could not be removed whole (it is left for the next run,
/// which removes it again): a name that is none of its own, or one of its
/// own that is a link or a directory, is left, and the log names it.
bool RemoveWaitingEntry(WaitingClaim& claim, EntryOutcome outcome = EntryOutcome::None);

}  // namespace corvanto
