/*
 * Lets the sysop list, post, approve or drop the articles held in a board's waiting room.
 * RunWaitingCommand finds the room, picks an action by the first word and returns the exit status,
 * while WaitingFindings gives the tool's check its sentences on the same entries. Lists and dry
 * runs look at entries without holding them; dropping or approving an article claims its entry and
 * goes by what is read under the claim, because another process may have posted it meanwhile.
 * Posting itself is left to PostWaitingArticles, which is handed the door program.
 */
#include "admin/WaitingCommand.h"

#include <cstdio>

#include "admin/AdminBoard.h"
#include "admin/WebCommands.h"
#include "bulletin/BulletinBackups.h"
#include "input/WaitingArticles.h"
#include "input/WaitingPosts.h"
#include "platform/WorkDirectory.h"
#include "textio/RunLog.h"

namespace corvanto {
namespace {

const char kDoorStem[] = "corvanto";

std::string RoomOf(const BoardPlace& names) { return WaitingRoomOf(names.waiting.bytes()); }

// An entry read as it stands, without claiming it.
EntryContent Peek(const std::string& room, const std::string& name, WaitingArticle& article) {
  // The handle is empty and nothing is held, so the answer may be out of date at once: enough for
  // a list or a first test, while a change needs ClaimWaitingEntry first.
  const WaitingClaim unheld{room, name, FileHandle{}, false};
  return ReadWaitingEntry(unheld, article);
}

// Counts the lines after the first, which is the subject. LF, a lone CR and a CR LF pair each end
// one line, and a last line without an end counts too: "Hi\r\nA\r\nB" has two line ends and the
// open "B", so 3 - 1 = 2. An empty answer gives 0, not a wrapped size_t.
std::size_t BodyLines(const std::string& answer) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < answer.size(); ++at) {
    if (answer[at] == '\n' ||
        (answer[at] == '\r' && (at + 1 == answer.size() || answer[at + 1] != '\n'))) {
      ++lines;
    }
  }
  if (!answer.empty() && answer.back() != '\n' && answer.back() != '\r') ++lines;
  return lines > 0 ? lines - 1 : 0;
}

// Gives one whole line with its line end, or nothing for an entry that went after the names were
// read. The two states that break out of the switch get the full line with date, poster and
// subject.
std::string EntryLine(const std::string& room, const std::string& name) {
  WaitingArticle article;
  switch (Peek(room, name, article)) {
    case EntryContent::Unfinished:
      return name + "  (being saved, or left by a save that was stopped)\n";
    case EntryContent::Posted:
      return name + "  (posted; the entry goes at the next post)\n";
    case EntryContent::Ended:
      return name + "  (ended; the entry goes at the next post)\n";
    case EntryContent::Unreadable:
      return name + "  (cannot be read now: " + Printable(article.problem) + ")\n";
    case EntryContent::Refused:
    case EntryContent::SetAside:
      return name + "  (set aside: " + Printable(article.problem) + ")\n";
    case EntryContent::Gone:
      return "";
    case EntryContent::Waiting:
    case EntryContent::AwaitingApproval:
      break;
  }
  const std::string subject = article.answer.substr(0, article.answer.find_first_of("\r\n"));
  const std::size_t lines = BodyLines(article.answer);
  return name + "  " + TimeText(article.savedAt) + "  " + ShownText(article.poster) + "  " +
         std::to_string(lines) + (lines == 1 ? " line  " : " lines  ") + ShownText(subject) +
         (article.outcome == EntryOutcome::AwaitingApproval ? "  (awaits your approval)" : "") +
         "\n";
}

int ListWaiting(const BoardPlace& place, const std::string& room) {
  const std::vector<std::string> names = WaitingEntryNames(room);
  std::string out =
      names.empty() ? "no article waits in " + place.Shown(room) + "\n" : std::string();
  for (const std::string& name : names) out += EntryLine(room, name);
  Print(out);
  return 0;
}

// The name must match a listed entry exactly, so a word from the command line reaches the
// functions that open or remove entries only as a name the room itself gave.
void ExpectEntry(const BoardPlace& place, const std::string& room, const std::string& name) {
  const std::vector<std::string> names = WaitingEntryNames(room);
  for (const std::string& entry : names) {
    if (entry == name) return;
  }
  StopAdmin("no waiting article " + name + " in " + place.Shown(room));
}

// An entry set aside that the sysop asks for by name goes back into the
// room, to be read and checked anew as it is posted: set aside again
// unless what was wrong has been put right.
void ReturnSetAside(const std::string& room, const std::string& name) {
  // Filled before the state is cleared, because the log line at the end still needs the problem
  // that was recorded.
  WaitingArticle article;
  if (Peek(room, name, article) != EntryContent::SetAside) return;
  WaitingClaim claim;
  if (!ClaimWaitingEntry(room, name, claim)) StopAdmin(name + " is being posted now");
  const FileFault fault = ClearWaitingEntryState(claim);
  ReleaseWaitingEntry(claim);
  // A state file that is already missing is as good as removed.
  if (fault != FileFault::None && fault != FileFault::FileNotFound) {
    StopAdmin(name + " is set aside and its " + kWaitingStateName +
              " cannot be removed: " + FaultReason(fault));
  }
  LogLine("took " + name + " back from being set aside (" + CallerTextForLog(article.problem) +
          "), to be checked and posted again");
}

// An entry that waits for approval is posted by `waiting approve` alone.
void RefuseAwaitingApproval(const std::string& room, const std::string& name) {
  WaitingArticle article;
  if (Peek(room, name, article) == EntryContent::AwaitingApproval) {
    StopAdmin(name + " awaits your approval: corvanto-admin waiting approve " + name + " posts it");
  }
}

// A board whose first bulletins the tool makes keeps backups from the start.
void KeepBackupsOfNewBoard(const BoardPlace& names) {
  if (TurnBackupsOnForNewBoard(names)) {
    LogLine("backups turned on for the new board " + names.Shown(names.stem.bytes()) +
            ", keeping the last " + std::to_string(kDefaultBackupCount) +
            " replaced pairs (corvanto-admin backups off turns them off)");
  }
}

int PostWaiting(const BoardPlace& names, const std::string& room, const std::string& only,
                bool dryRun) {
  // The order matters: the entry must exist, and one that awaits approval stops the tool before
  // ReturnSetAside can change anything. A dry run skips that last step because it removes the
  // entry's state.
  if (!only.empty()) ExpectEntry(names, room, only);
  if (!only.empty()) RefuseAwaitingApproval(room, only);
  if (!only.empty() && !dryRun) ReturnSetAside(room, only);
  if (dryRun) {
    std::string out;
    for (const std::string& name : WaitingEntryNames(room)) {
      WaitingArticle article;
      if ((only.empty() || name == only) && Peek(room, name, article) == EntryContent::Waiting) {
        out += "would post " + EntryLine(room, name);
      }
    }
    Print(out.empty() ? "no article waits in " + names.Shown(room) + "\n" : out);
    return 0;
  }
  const std::string door = ProgramInDirectory(OwnProgramDirectory(), kDoorStem);
  // Empties the buffer so that text printed so far stands ahead of whatever the door writes.
  std::fflush(stdout);
  // Has to come before the post, which may make the new board's first bulletins.
  KeepBackupsOfNewBoard(names);
  const WaitingPostsResult result = PostWaitingArticles(room, door, nullptr, only);
  if (result.posted > 0) RefreshWebAfterChange(names, true);
  Print("posted " + std::to_string(result.posted) +
        (result.leftWaiting > 0 ? ", " + std::to_string(result.leftWaiting) + " left waiting"
                                : std::string()) +
        (result.setAside > 0
             ? ", " + std::to_string(result.setAside) + " set aside (corvanto-admin waiting)"
             : std::string()) +
        "\n");
  // The status tells a partial run from a full one: 3 posted and 1 left waiting prints "posted 3,
  // 1 left waiting" and gives 1, while a run that found nothing to post gives 0.
  return result.leftWaiting > 0 || result.setAside > 0 ? 1 : 0;
}

int DropWaiting(const BoardPlace& place, const std::string& room, const std::string& name,
                bool dryRun) {
  ExpectEntry(place, room, name);
  if (dryRun) {
    Print("would drop " + EntryLine(room, name));
    return 0;
  }
  // Settled before the claim, as there is no proper entry to claim or read here.
  if (const std::string problem = EntryPlaceProblem(room, name); !problem.empty()) {
    // No entry's directory: the name alone goes, never what it names.
    const FileFault fault = RemoveStrayEntry(room, name);
    if (fault != FileFault::None) {
      StopAdmin(name + " could not be removed: " + FaultReason(fault));
    }
    LogToldLine("dropped " + name + " (" + problem + ") from " + place.Shown(room));
    Print("dropped " + name + "\n");
    return 0;
  }
  // Claim first, read second: what is read then still holds at the removal, as another run that
  // wants the entry has to claim it too.
  WaitingClaim claim;
  if (!ClaimWaitingEntry(room, name, claim)) StopAdmin(name + " is being posted now: not dropped");
  WaitingArticle article;
  const EntryContent content = ReadWaitingEntry(claim, article);
  if (content == EntryContent::Gone || content == EntryContent::Posted) {
    StopAdmin(name + " was posted meanwhile: not dropped");
  }
  // The words for the log are made while the article can still be read, before the removal. An
  // entry in another state is described by its name and, if there is one, its problem.
  const std::string entry =
      content == EntryContent::Waiting || content == EntryContent::AwaitingApproval
          ? EntryForLog(name, article)
      : article.problem.empty() ? name
                                : name + " (" + CallerTextForLog(article.problem) + ")";
  // Collected before the removal so that a failure can name what does not belong to the entry, as
  // in "it holds a, b".
  const std::vector<std::string> strangers = EntryStrangers(claim);
  if (!RemoveWaitingEntry(claim, EntryOutcome::Dropped)) {
    std::string left;
    for (const std::string& stranger : strangers) {
      left += (left.empty() ? "" : ", ") + ShownText(stranger);
    }
    StopAdmin(name + " could not be removed whole" +
              (left.empty() ? std::string()
                            : ": it holds " + left + ", which is left for you to look at"));
  }
  LogToldLine(
      std::string(content == EntryContent::AwaitingApproval ? "refused and dropped " : "dropped ") +
      entry + " from " + place.Shown(room));
  Print("dropped " + name + "\n");
  return 0;
}

// What an entry is, for the sysop who asked to approve it.
std::string NotAwaitingWords(EntryContent content) {
  switch (content) {
    case EntryContent::Waiting:
      return "it waits to be posted as it is (corvanto-admin waiting post posts it)";
    case EntryContent::Posted:
    case EntryContent::Ended:
    case EntryContent::Gone:
      return "it was posted or dropped meanwhile";
    // Unfinished, Unreadable, Refused and SetAside end here; AwaitingApproval does not, since both
    // callers have ruled it out.
    default:
      return "it cannot be posted as it stands (corvanto-admin waiting lists it)";
  }
}

// Posts one entry that waits for approval, under the claim this process
// holds from the check to the post: its record is taken away, then the
// door posts it from the entry as it would have when the caller saved it,
// under the caller's name and dated the day it was saved.
int ApproveWaiting(const BoardPlace& names, const std::string& room, const std::string& name,
                   bool dryRun) {
  ExpectEntry(names, room, name);
  WaitingArticle article;
  if (const EntryContent content = Peek(room, name, article);
      content != EntryContent::AwaitingApproval) {
    StopAdmin(name + " does not await approval: " + NotAwaitingWords(content));
  }
  if (dryRun) {
    Print("would approve and post " + EntryLine(room, name));
    return 0;
  }
  WaitingClaim claim;
  if (!ClaimWaitingEntry(room, name, claim, 5)) {
    StopAdmin(name + " is held by another run now: not approved");
  }
  // Read again because a run that held the entry before this claim may have posted it or changed
  // its state.
  if (const EntryContent content = ReadWaitingEntry(claim, article);
      content != EntryContent::AwaitingApproval) {
    ReleaseWaitingEntry(claim);
    StopAdmin(name + " does not await approval: " + NotAwaitingWords(content));
  }
  // A missing record stops the approval as well, unlike in ReturnSetAside, where it counts as
  // removed.
  if (const FileFault fault = ClearWaitingEntryState(claim); fault != FileFault::None) {
    ReleaseWaitingEntry(claim);
    StopAdmin(name + " cannot be approved: its " + kWaitingStateName +
              " cannot be removed: " + FaultReason(fault));
  }
  // Logged ahead of the post, because the approval stands from here on: with the record gone, a
  // failed post leaves an ordinary waiting entry.
  LogToldLine("approved " + EntryForLog(name, article));
  const std::string door = ProgramInDirectory(OwnProgramDirectory(), kDoorStem);
  std::fflush(stdout);
  KeepBackupsOfNewBoard(names);
  // The claim goes along, so the entry is not free for another run between the approval and the
  // post.
  const WaitingPostsResult result = PostWaitingArticles(room, door, &claim, name);
  if (result.ownPosted) {
    RefreshWebAfterChange(names);
    Print("approved and posted " + name + "\n");
    return 0;
  }
  Print("approved " + name + ", which could not be posted now: it waits to be posted " +
        "(corvanto-admin waiting; the log says why)\n");
  return 1;
}

}  // namespace

// Each action checks its own count of words, so "drop" without an entry falls through to the usage
// stop, which does not return.
int RunWaitingCommand(const BoardPlace& names, const std::vector<std::string>& words, bool dryRun) {
  const std::string room = RoomOf(names);
  if (words.empty()) return ListWaiting(names, room);
  const std::string& action = words[0];
  if (action == "post" && words.size() <= 2) {
    return PostWaiting(names, room, words.size() == 2 ? words[1] : "", dryRun);
  }
  if (action == "drop" && words.size() == 2) return DropWaiting(names, room, words[1], dryRun);
  if (action == "approve" && words.size() == 2) {
    return ApproveWaiting(names, room, words[1], dryRun);
  }
  StopAdminUsage("waiting takes nothing, post [ENTRY], approve ENTRY or drop ENTRY");
}

std::vector<std::string> WaitingFindings(const BoardPlace& names) {
  const std::string room = RoomOf(names);
  std::vector<std::string> findings;
  std::size_t waiting = 0, awaiting = 0;
  for (const std::string& name : WaitingEntryNames(room)) {
    WaitingArticle article;
    const EntryContent content = Peek(room, name, article);
    if (content == EntryContent::Waiting) ++waiting;
    if (content == EntryContent::AwaitingApproval) ++awaiting;
    if (content == EntryContent::Unfinished) {
      findings.push_back(names.Shown(room + name) + " is an article whose saving never ended");
    }
    if (content == EntryContent::Unreadable) {
      findings.push_back(names.Shown(room + name) + " cannot be read now: " + article.problem);
    }
    if (content == EntryContent::Refused || content == EntryContent::SetAside) {
      findings.push_back(names.Shown(room + name) + " is set aside: " + article.problem +
                         " (corvanto-admin waiting drop " + name + " removes it)");
    }
  }
  if (awaiting > 0) {
    findings.insert(findings.begin(), std::to_string(awaiting) +
                                          (awaiting == 1 ? " article awaits" : " articles await") +
                                          " your approval in " + names.Shown(room) +
                                          " (corvanto-admin waiting approve ENTRY)");
  }
  // Inserted after the approval count and at the same place, so it comes out first: with 2
  // waiting, 1 awaiting approval and 1 set aside, the order is waiting, awaiting, set aside.
  if (waiting > 0) {
    findings.insert(findings.begin(),
                    std::to_string(waiting) + (waiting == 1 ? " article waits" : " articles wait") +
                        " in " + names.Shown(room) + " to be posted (corvanto-admin waiting)");
  }
  return findings;
}

}  // namespace corvanto
