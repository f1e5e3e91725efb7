#include "textio/Replacement.h"

namespace corvanto {

void AbandonReplacements() {}

}  // namespace corvanto
