#include "door/DoorRun.h"
#include "door/RunSettings.h"
#include "platform/CommandTail.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  corvanto::RememberProgramArguments(argc, argv);
  corvanto::EndProcess(corvanto::RunDoor(corvanto::ReadCommandTail()));
}
