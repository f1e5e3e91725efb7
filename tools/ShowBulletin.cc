// show-bulletin: prints bulletin files to a terminal as a caller sees them.
// The CP437 bytes become UTF-8, escape sequences pass as they are (so the
// colours show), CR LF becomes a newline, and the host's control bytes (clear
// screen, wait for Enter, ...) are left out instead of reaching the terminal
// raw. Standard library only.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBlockSize = 1 << 16;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

// The characters of CP437 80h to FFh, box drawing included.
constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 80h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 90h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A0h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B0h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C0h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D0h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E0h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F0h
};

// 7Fh is a character (a small house) on the PC screen, not a delete.
constexpr char32_t kHouse = 0x2302;

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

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
        AppendUtf8(out, kHouse);
      } else {
        AppendUtf8(out, kHighHalf[byte - 0x80]);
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
