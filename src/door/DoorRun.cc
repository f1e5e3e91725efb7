#include "door/DoorRun.h"

namespace corvanto {

int RunDoor(const Text&) { return 0; }

}  // namespace corvanto
