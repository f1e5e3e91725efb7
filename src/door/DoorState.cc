/*
 * Joins directory, prefix and extension without adding a separator, so the directory must already
 * end with one to name files inside it.
 */
#include "door/DoorState.h"

namespace corvanto {

Text AnsiBulletinName(const RunSettings& settings) {
  return settings.textfilesDir + settings.filePrefix + ".ANS";
}

Text AsciiBulletinName(const RunSettings& settings) {
  return settings.textfilesDir + settings.filePrefix + ".ASC";
}

Text BulletinLockName(const RunSettings& settings) {
  return settings.textfilesDir + settings.filePrefix + ".LCK";
}

}  // namespace corvanto
