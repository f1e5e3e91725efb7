#include <string>

#include "ProgramVersion.h"
#include "door/DoorRun.h"
#include "doorline/CommandLine.h"
#include "doorline/RunSettings.h"
#include "platform/BoardUser.h"
#include "platform/CommandTail.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "textio/RunLog.h"

int main(int argc, char** argv) {
  corvanto::RememberProgramArguments(argc, argv);
  // Exactly this command line asks for the version; every other one is the
  // door's own, "--VERSION" in any other company included.
  if (corvanto::ProgramCommandTail() == "--version") {
    corvanto::WriteStandardOutput(std::string("corvanto ") + corvanto::kProgramVersion + "\n");
    corvanto::EndProcess(0);
  }
  // The door's command line stays the hosts' own: the log file is set in
  // the environment alone.
  corvanto::SetLogProgram("corvanto");
  const corvanto::Text tail = corvanto::ReadCommandTail();
  // Root's lines wait for the board's user, who alone opens the log file;
  // the help screen opens nothing of a board.
  if (corvanto::RunsAsRoot()) corvanto::HoldLogFile();
  corvanto::StartLogFile("");
  corvanto::KeepLogOffCallersLine();
  if (!corvanto::HelpRequested(tail)) corvanto::TakeBoardUser(tail);
  corvanto::EndProcess(corvanto::RunDoor(tail));
}
