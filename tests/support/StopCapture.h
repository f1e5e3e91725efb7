#pragma once

#include <functional>
#include <string>

namespace corvanto {

/// Runs `call` with the failure stop turned into an exception and gives the
/// stop's message, or "" when the call ended without a stop. The stop's
/// clean-up (open file, replacements, lock) has run when it returns.
std::string StopMessageOf(const std::function<void()>& call);

}  // namespace corvanto
