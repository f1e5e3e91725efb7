#pragma once

// Windows has no kill(2). What the tests ask of it, a process ending itself
// at once as by SIGKILL (no destructors, no pending output sent), is _Exit
// with the status that a POSIX parent would see.
#include <cstdlib>

#define SIGKILL 9

inline int kill(int, int signal) { std::_Exit(128 + signal); }
