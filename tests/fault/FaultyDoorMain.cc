// The door with its file services made to fail one call, for the test that
// walks a fault over every file operation of a full run. Usage:
//   corvanto_faulty_door CALL FAULT [door arguments...]
// CALL is the 1-based number of the file call that fails (0: none) and
// FAULT one of DiskFull, DeviceIoError, AccessError, FileNotFound, or Kill
// (the process is killed at that call, as by a crash). After a
// run that ends normally it writes "file calls: N" on a line of its own.

#include <cstdlib>
#include <string>
#include <vector>

#include "door/DoorRun.h"
#include "door/RunSettings.h"
#include "platform/CommandTail.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "support/FaultyFileServices.h"

int main(int argc, char** argv) {
  const std::unique_ptr<corvanto::FaultyFileServices> files =
      corvanto::FaultyFileServicesFor(argc, argv);
  if (!files) return 2;
  std::vector<char*> doorArguments = {argv[0]};
  for (int index = 3; index < argc; ++index) doorArguments.push_back(argv[index]);
  corvanto::RememberProgramArguments(static_cast<int>(doorArguments.size()), doorArguments.data());
  const int status = corvanto::RunDoor(corvanto::ReadCommandTail());
  corvanto::WriteStandardOutput("\r\nfile calls: " + std::to_string(files->calls()) + "\r\n");
  corvanto::EndProcess(status);
}
