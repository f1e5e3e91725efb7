// A stand-in for the door that keeps what corvanto-post handed it: the
// answer file, the drop file, the command tail, its working directory and
// that directory's entries, all copied into $CORVANTO_CAPTURE. It ends with
// the status in $CORVANTO_CAPTURE_STATUS (0 when unset), or 1 for an answer
// that holds the text $CORVANTO_CAPTURE_FAIL_ON; after 0 the answer file is
// gone and its first line is added to $CORVANTO_CAPTURE/POSTED, as if
// posted. $CORVANTO_CAPTURE_SLEEP_MS makes it take that long after it took
// what it was handed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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
  if (const char* sleep = std::getenv("CORVANTO_CAPTURE_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
  }
  std::ifstream answerFile("CORVANTO.ASW", std::ios::binary);
  const std::string answer((std::istreambuf_iterator<char>(answerFile)),
                           std::istreambuf_iterator<char>());
  answerFile.close();
  // A run that ends well uses the answer up, as the door does.
  const char* status = std::getenv("CORVANTO_CAPTURE_STATUS");
  int exitStatus = status ? std::atoi(status) : 0;
  const char* failOn = std::getenv("CORVANTO_CAPTURE_FAIL_ON");
  if (failOn && answer.find(failOn) != std::string::npos) exitStatus = 1;
  // $CORVANTO_CAPTURE_KEEP: it ends with 0 and posts nothing, as the door
  // does for a help request.
  if (std::getenv("CORVANTO_CAPTURE_KEEP")) return exitStatus;
  if (exitStatus == 0) {
    std::ofstream(into / "POSTED", std::ios::binary | std::ios::app)
        << answer.substr(0, answer.find_first_of("\r\n")) << "\n";
    fs::remove("CORVANTO.ASW", ignored);
  }
  return exitStatus;
}
