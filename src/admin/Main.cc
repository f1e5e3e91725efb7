// corvanto-admin: the sysop's tool for the door's bulletins.

#include <string>
#include <vector>

#include "admin/AdminBoard.h"
#include "admin/AdminCommands.h"
#include "textio/RunLog.h"

int main(int argc, char** argv) {
  corvanto::UseAdminStop();
  corvanto::SetLogProgram("corvanto-admin");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return corvanto::RunAdmin(arguments);
}
