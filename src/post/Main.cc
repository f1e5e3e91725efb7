#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/WorkDirectory.h"
#include "post/PostRun.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string directory = corvanto::OwnProgramDirectory();
  if (directory.empty() && argc > 0) {
    // Where the system does not tell, the name it was started by does.
    const std::string name = argv[0];
    const std::size_t separator = name.find_last_of("/\\");
    directory = separator == std::string::npos ? "." : name.substr(0, separator);
  }
  corvanto::EndProcess(corvanto::RunPost(arguments, directory));
}
