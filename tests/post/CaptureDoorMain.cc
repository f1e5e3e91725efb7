// A stand-in for the door that keeps what corvanto-post handed it: the
// answer file, the drop file, the command tail, its working directory and
// that directory's entries, all copied into $CORVANTO_CAPTURE. It ends with
// the status in $CORVANTO_CAPTURE_STATUS (0 when unset), and after 0 the
// answer file is gone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // Asked for its version, as corvanto-post asks before the caller types,
  // it answers as the door does and keeps nothing.
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("corvanto (stand-in)\n");
    return 0;
  }
  const char* capture = std::getenv("CORVANTO_CAPTURE");
  if (!capture) return 120;
  const fs::path into = capture;
  std::error_code ignored;
  fs::copy_file("CORVANTO.ASW", into / "ASW", ignored);
  fs::copy_file("DORINFO1.DEF", into / "DEF", ignored);
  std::string tail;
  for (int index = 1; index < argc; ++index) {
    tail += (index > 1 ? " " : "") + std::string(argv[index]);
  }
  std::ofstream(into / "TAIL", std::ios::binary) << tail;
  std::ofstream(into / "CWD", std::ios::binary) << fs::current_path().string();
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string line = entry.path().filename().string();
    if (fs::is_symlink(entry.symlink_status())) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  std::ofstream listing(into / "LISTING", std::ios::binary);
  for (const std::string& line : entries) listing << line << "\n";
  // A run that ends well uses the answer up, as the door does.
  const char* status = std::getenv("CORVANTO_CAPTURE_STATUS");
  const int exitStatus = status ? std::atoi(status) : 0;
  if (exitStatus == 0) fs::remove("CORVANTO.ASW", ignored);
  return exitStatus;
}
