#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/HostStop.h"
#include "platform/Process.h"
#include "platform/WorkDirectory.h"
#include "post/PostRun.h"
#include "post/PostStop.h"
#include "textio/RunLog.h"
#include "textio/StopRun.h"

int main(int argc, char** argv) {
  // The host's stop (its time limit, a hang-up) is noted, so the run ends
  // at a point where the caller's article is either saved whole or never
  // taken.
  corvanto::WatchForHostStop();
  corvanto::SetLogProgram("corvanto-post");
  // The sysop reads this program's messages and log lines: a fault that the
  // door's texts name by another one's is told as it is.
  corvanto::UseFaultWording(corvanto::FaultWording::Plain);
  // Every failure stop logs its reason, tells the caller in one line and
  // ends with status 1.
  corvanto::SetStopReport(&corvanto::ReportPostStop);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string commandLine = argc > 0 ? argv[0] : "";
  for (const std::string& argument : arguments) commandLine += " " + argument;
  std::string directory = corvanto::OwnProgramDirectory();
  if (directory.empty() && argc > 0) {
    // Where the system does not tell, the name it was started by does.
    const std::string name = argv[0];
    const std::size_t separator = name.find_last_of("/\\");
    directory = separator == std::string::npos ? "." : name.substr(0, separator);
  }
  corvanto::EndProcess(corvanto::RunPost(arguments, {directory, commandLine.size()}));
}
