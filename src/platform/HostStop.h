#pragma once

namespace corvanto {

/// Makes the host's requests to stop a note instead of an end: SIGTERM,
/// SIGHUP and SIGINT on POSIX, the console's break and close events on
/// Windows. From then on a wait for the caller's keys ends at such a
/// request (as a hang-up does) and HostStopRequested tells of it; a
/// program started later gets the system's own handling back.
void WatchForHostStop();

/// True once the host asked the program to stop.
bool HostStopRequested();

}  // namespace corvanto
