// The door with its file services made to fail one call, for the test that
// walks a fault over every file operation of a full run. Usage:
//   corvanto_faulty_door CALL FAULT [door arguments...]
// CALL is the 1-based number of the file call that fails (0: none) and
// FAULT one of DiskFull, DeviceIoError, AccessError, FileNotFound, or Kill
// (the process is killed at that call, as by a crash). After a
// run that ends normally it writes "file calls: N" on a line of its own.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "door/DoorRun.h"
#include "doorline/CommandLine.h"
#include "platform/CommandTail.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "support/FaultyFileServices.h"

int main(int argc, char** argv) {
  // Run by corvanto-post, whose door arguments are the door's alone, it
  // takes CALL and FAULT from $CORVANTO_FAULTY_DOOR ("CALL FAULT") instead.
  const char* fromEnvironment = std::getenv("CORVANTO_FAULTY_DOOR");
  // Asked for its version (corvanto-post's check before the caller types),
  // it answers as the door does, without a fault.
  if (fromEnvironment && argc == 2 && std::string(argv[1]) == "--version") {
    corvanto::WriteStandardOutput("corvanto faulty\n");
    corvanto::EndProcess(0);
  }
  std::string call, fault;
  if (fromEnvironment) {
    const std::string words = fromEnvironment;
    call = words.substr(0, words.find(' '));
    fault = words.substr(std::min(words.find(' '), words.size() - 1) + 1);
  }
  char* failure[] = {argv[0], call.data(), fault.data()};
  const std::unique_ptr<corvanto::FaultyFileServices> files =
      fromEnvironment ? corvanto::FaultyFileServicesFor(3, failure)
                      : corvanto::FaultyFileServicesFor(argc, argv);
  if (!files) return 2;
  // The door reads its tail as the system gives it (argv joined on POSIX,
  // the raw command line on Windows); its own part follows CALL and FAULT.
  corvanto::RememberProgramArguments(argc, argv);
  std::string tail = corvanto::ReadCommandTail().bytes();
  for (int word = 0; word < (fromEnvironment ? 0 : 2); ++word) {
    const std::size_t blank = tail.find(' ');
    tail.erase(0, blank == std::string::npos ? tail.size() : tail.find_first_not_of(' ', blank));
  }
  const int status = corvanto::RunDoor(tail);
  corvanto::WriteStandardOutput("\r\nfile calls: " + std::to_string(files->calls()) + "\r\n");
  corvanto::EndProcess(status);
}
