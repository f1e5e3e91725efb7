/*
 * Joins the arguments after the program name with single spaces and keeps them for later calls.
 */
#include "platform/CommandTail.h"

namespace corvanto {
namespace {
std::string tail;
}  // namespace

void RememberProgramArguments(int argc, char** argv) {
  tail.clear();
  for (int index = 1; index < argc; ++index) {
    if (index > 1) tail += ' ';
    tail += argv[index];
  }
}

std::string ProgramCommandTail() { return tail; }

}  // namespace corvanto
