// show-bulletin: prints bulletin files to a terminal as a caller sees them.
// The CP437 bytes become UTF-8, escape sequences pass as they are (so the
// colours show), CR LF becomes a newline, and the host's control bytes (clear
// screen, wait for Enter, ...) are left out instead of reaching the terminal
// raw. Standard library only.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "textio/Cp437.h"

namespace {

constexpr std::size_t kBlockSize = 1 << 16;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

/// Turns one file's bytes into terminal text, block by block. A CR waits for
/// the next byte, which may come in the next block.
class BulletinShower {
 public:
  void Take(const unsigned char* bytes, std::size_t size, std::string& out) {
    for (std::size_t index = 0; index < size; ++index) {
      const unsigned char byte = bytes[index];
      if (pendingCarriageReturn_) {
        pendingCarriageReturn_ = false;
        if (byte == kLineFeed) {
          out += '\n';
          continue;
        }
        // A CR alone would make the terminal write over the line: left out.
      }
      if (byte == kCarriageReturn) {
        pendingCarriageReturn_ = true;
      } else if (byte == kLineFeed) {
        out += '\n';  // a lone LF still moves to a new line on the caller's screen
      } else if (byte == kEscape) {
        out += static_cast<char>(byte);
        sawEscape_ = true;
      } else if (byte < 0x20) {
        // 0Ch clear screen, 01h wait for Enter, 02h, 05h, 08h and the rest:
        // the host acts on them, a terminal should not see them.
      } else if (byte < 0x7F) {
        out += static_cast<char>(byte);
      } else if (byte == 0x7F) {
        corvanto::AppendUtf8(out, corvanto::kCp437House);
      } else {
        corvanto::AppendUtf8(out, corvanto::kCp437HighHalf[byte - 0x80]);
      }
    }
  }

  /// What the end of the file leaves to do: the colours are reset so the
  /// shell's prompt does not inherit them.
  void Finish(std::string& out) const {
    if (sawEscape_) out += "\x1b[0m";
  }

 private:
  bool pendingCarriageReturn_ = false;
  bool sawEscape_ = false;
};

bool Show(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "show-bulletin: %s: %s\n", name, std::strerror(errno));
    return false;
  }
  BulletinShower shower;
  static unsigned char block[kBlockSize];
  std::string out;
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    out.clear();
    shower.Take(block, got, out);
    if (got < sizeof block) {
      if (std::ferror(file)) {
        std::fprintf(stderr, "show-bulletin: %s: %s\n", name, std::strerror(errno));
        std::fclose(file);
        return false;
      }
      shower.Finish(out);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (got < sizeof block) break;
  }
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: show-bulletin FILE...\n"
        "Prints bulletin files (CP437, ANSI colours) as a caller's terminal shows them.\n");
    return 2;
  }
  bool shownAll = true;
  for (int index = 1; index < argc; ++index) {
    if (!Show(argv[index])) shownAll = false;
  }
  std::fflush(stdout);
  if (std::ferror(stdout)) {
    std::fprintf(stderr, "show-bulletin: cannot write to standard output\n");
    return 1;
  }
  return shownAll ? 0 : 1;
}
