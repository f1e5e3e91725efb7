// corvanto-post with its file services made to fail one call, for the walks
// that kill it at each of its file calls. A host's command line is its own,
// so the failure comes from the environment: $CORVANTO_FAULTY_POST is
// "CALL FAULT" as the faulty door takes them (CALL 0: none). When
// $CORVANTO_FAULTY_POST_CALLS names a file, a run that ends writes there
// every file call it made, one a line, in order.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/HostStop.h"
#include "platform/Process.h"
#include "platform/WorkDirectory.h"
#include "post/PostRun.h"
#include "support/FaultyFileServices.h"
#include "textio/RunLog.h"

int main(int argc, char** argv) {
  const char* failure = std::getenv("CORVANTO_FAULTY_POST");
  std::string words = failure ? failure : "0 Kill";
  const std::size_t blank = words.find(' ');
  std::string call = words.substr(0, blank);
  std::string fault = blank == std::string::npos ? "" : words.substr(blank + 1);
  char* choice[] = {argv[0], call.data(), fault.data()};
  const std::unique_ptr<corvanto::FaultyFileServices> files =
      corvanto::FaultyFileServicesFor(3, choice);
  if (!files) return 2;
  corvanto::WatchForHostStop();
  corvanto::SetLogProgram("corvanto-post");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = corvanto::RunPost(arguments, {corvanto::OwnProgramDirectory()});
  if (const char* callsFile = std::getenv("CORVANTO_FAULTY_POST_CALLS")) {
    std::ofstream calls(callsFile, std::ios::binary);
    for (const std::string& name : files->callNames()) calls << name << "\n";
  }
  corvanto::EndProcess(status);
}
