/*
 * Turns the state of a run into the arguments of one WriteBulletin call, ANSI or ASCII, and then
 * finishes that bulletin in the commit.
 */
#include "door/NewBulletin.h"

#include <span>

#include "bulletin/BulletinWriter.h"

namespace corvanto {

void WriteNewBulletin(BulletinCommit& commit, Bulletin bulletin, const DoorState& state) {
  const RunSettings& settings = state.settings;
  const BulletinControls controls{settings.noAbortCode, settings.enterAllCode, settings.abortPrompt,
                                  settings.entryPause,  settings.noPost,       settings.noEnter};
  // Slot 0 of the entry is the subject, so the body is the count - 1 lines after it: a count of 4
  // gives slots 1 to 3. The count must be at least 1; empty slots past it stay out.
  const NewArticle article{state.subjectText,
                           std::span<const Text>(state.entry.lines)
                               .subspan(1, static_cast<std::size_t>(state.entry.count - 1)),
                           state.posterName, settings.postedDate};
  if (bulletin == Bulletin::Ansi) {
    WriteBulletin(commit.Replace(bulletin), controls,
                  AnsiColours(settings.backgroundColor, settings.borderColor, settings.subjectColor,
                              settings.foregroundColor),
                  article, state.previousAnsi, state.ansiCarryLimit);
  } else {
    WriteBulletin(commit.Replace(bulletin), controls, BulletinColours{}, article,
                  state.previousAscii, state.asciiCarryLimit);
  }
  commit.Finish(bulletin);
}

}  // namespace corvanto
