#pragma once

namespace corvanto {

/// Makes Ctrl+C, Ctrl+Break, the console closing, log-off and shut-down end
/// the run through the failure stop: the console's request is noted, and
/// the file services that start new work give FileFault::Interrupted from
/// then on, so the run stops on its own thread at a point where nothing is
/// half-done. Before the run is past its commit, a console that closes is
/// held open until the stop has ended the process.
void InstallInterruptHandler();

/// True once the console asked the program to end.
bool InterruptRequested();

}  // namespace corvanto
