// corvanto-admin: the sysop's tool for the door's bulletins.

#include <string>
#include <vector>

#include "admin/AdminBoard.h"
#include "admin/AdminCommands.h"

int main(int argc, char** argv) {
  corvanto::UseAdminStop();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return corvanto::RunAdmin(arguments);
}
