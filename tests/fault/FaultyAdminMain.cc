// corvanto-admin with its file services made to fail one call, for the test
// that walks a fault over every file operation of a remove or a restore.
// Usage:
//   corvanto_faulty_admin CALL FAULT [admin arguments...]
// CALL is the 1-based number of the file call that fails (0: none) and
// FAULT one of DiskFull, DeviceIoError, AccessError, FileNotFound, or Kill
// (the process is killed at that call, as by a crash). After a run that
// ends with status 0 it writes "file calls: N" on a line of its own.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "admin/AdminBoard.h"
#include "admin/AdminCommands.h"
#include "support/FaultyFileServices.h"

int main(int argc, char** argv) {
  static const std::unique_ptr<corvanto::FaultyFileServices> files =
      corvanto::FaultyFileServicesFor(argc, argv);
  if (!files) return 2;
  corvanto::UseAdminStop();
  const std::vector<std::string> arguments(argv + 3, argv + argc);
  const int status = corvanto::RunAdmin(arguments);
  if (status == 0) std::printf("file calls: %zu\n", files->calls());
  return status;
}
