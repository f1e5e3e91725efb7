#include "input/AnswerFile.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "input/CallerText.h"
#include "input/WaitingArticles.h"
#include "platform/Files.h"
#include "platform/WorkDirectory.h"
#include "textio/ByteHash.h"
#include "textio/TextFile.h"

namespace corvanto {
namespace {

constexpr std::size_t kMaxEntryLines = 100;

std::uint64_t KeyStart(std::string_view place) {
  return Fnv1a64(std::string_view("\0", 1), Fnv1a64(place));
}

}  // namespace

std::uint64_t AnswerKey(std::string_view place, std::string_view bytes) {
  return Fnv1a64(bytes, KeyStart(place));
}

std::string WaitingEntryHere() {
  const std::string directory = CurrentDirectory();
  const std::size_t slash = directory.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? directory : directory.substr(slash + 1);
  if (!IsWaitingEntryName(last)) return {};
  FileStatus info;
  if (CurrentFileServices().Status(kWaitingInfoName, info) != FileFault::None ||
      info.kind != EntryKind::File) {
    return {};
  }
  return last;
}

EntryLines ReadAnswerFile() {
  TextFile file = OpenInput(kAnswerFileName, LineEnds::CarriageReturnOrLineFeed);
  const std::string entryName = WaitingEntryHere();
  const std::uint64_t localStart = KeyStart(CurrentDirectory());
  if (entryName.empty()) {
    HashBytesRead(file, localStart);
  } else {
    HashBytesRead(file, KeyStart(entryName), localStart);
  }
  std::vector<Text> lines;
  // A line is read before each end test, so a file of one line end alone
  // still gives one (empty) line. Lines past the 100th are read so that the
  // whole file is taken in, and then let go.
  do {
    Text line = ReadLine(file);
    if (lines.size() < kMaxEntryLines) lines.push_back(BlankControlBytes(line));
  } while (!AtEnd(file));
  const std::uint64_t key = BytesReadHash(file);
  const std::uint64_t formerKey = entryName.empty() ? key : SecondBytesReadHash(file);
  CloseFile(file);

  // The empty lines at the end do not belong to the article; a line of
  // blanks does. They stay in their slots, out of the count.
  std::size_t count = lines.size();
  while (count > 0 && lines[count - 1].empty()) --count;
  return EntryLines{std::move(lines), static_cast<int>(count), key, formerKey, entryName};
}

}  // namespace corvanto
