#include "platform/HostStop.h"

#include <signal.h>

#include <initializer_list>

namespace corvanto {
namespace {

volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

void WatchForHostStop() {
  // Without SA_RESTART a wait in poll(2) ends at once; a wait for a child
  // goes on, so a door already running finishes its work.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

bool HostStopRequested() { return stopRequested != 0; }

}  // namespace corvanto
