#include "textio/TextFile.h"

namespace corvanto {

void DiscardOpenFile() {}

}  // namespace corvanto
