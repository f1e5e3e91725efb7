/*
 * Runs the file services that SystemFileServices() returns against the real Windows file system.
 * Most tests build a small scene in a TempDir, often set its flags, locks or access entries with
 * raw Win32 calls, run a service on it and then look at names, bytes and attributes. Bare names
 * such as NEWS.ANS must mean the same file to TempDir, to the services and to Win32. Behaviour
 * that the system under test may not have is probed first, and such a test skips itself instead of
 * failing.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

using Clock = std::chrono::steady_clock;

// A handle opened with these three flags lets others read, write, delete and rename the file while
// it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// For a file that cannot be queried Windows returns INVALID_FILE_ATTRIBUTES, which has all bits
// set, so a masked flag then reads as present.
DWORD AttributesOf(const std::string& name) { return ::GetFileAttributesA(name.c_str()); }

// The ASSERT macros need a void function and return from this helper alone: after a failure here
// the calling test still goes on.
void WriteWithServices(const std::string& name, const std::string& bytes) {
  FileServices& files = SystemFileServices();
  FileHandle handle;
  ASSERT_EQ(FileFault::None, files.Open(name, FileMode::Write, handle));
  ASSERT_EQ(FileFault::None, files.Write(handle, bytes.data(), bytes.size()));
  ASSERT_EQ(FileFault::None, files.Close(handle));
}

// Returns text, so it cannot use ASSERT: a failed open becomes "(cannot open)", which then shows
// up in the caller's comparison. It reads once, into 4096 bytes, which is ample for the few bytes
// these tests store.
std::string ReadWithServices(const std::string& name) {
  FileServices& files = SystemFileServices();
  FileHandle handle;
  if (files.Open(name, FileMode::Read, handle) != FileFault::None) return "(cannot open)";
  std::string bytes(4096, '\0');
  std::size_t got = 0;
  (void)files.Read(handle, bytes.data(), bytes.size(), got);
  (void)files.Close(handle);
  bytes.resize(got);
  return bytes;
}

// A reader that holds a file open the way a node showing it to a caller
// does, then lets go.
class Reader {
 public:
  // OPEN_EXISTING makes nothing, so a missing file leaves the handle invalid; tests ask open()
  // before they rely on the reader. The share flags decide what others may do to the file
  // meanwhile.
  Reader(const std::string& name, DWORD share)
      : file_(
            ::CreateFileA(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Reader() { Close(); }
  bool open() const { return file_ != INVALID_HANDLE_VALUE; }
  // Resetting the handle makes a second call do nothing, so the destructor may follow an explicit
  // Close(). There is no lock around file_: once CloseAfter() has run, call Join() before touching
  // the handle from the test's thread.
  void Close() {
    if (open()) ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  // Closes from a second thread because the test's own thread is busy inside Rename. The thread
  // keeps a pointer to this Reader, and destroying a joinable std::thread ends the program, so
  // Join() must come before the Reader goes.
  void CloseAfter(std::chrono::milliseconds delay) {
    closer_ = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      Close();
    });
  }
  // The check lets it be called when no thread was started, or a second time.
  void Join() {
    if (closer_.joinable()) closer_.join();
  }

 private:
  HANDLE file_;
  std::thread closer_;
};

// The rename begins while the reader still has the target open and must succeed once it lets go,
// whichever share flags the reader chose.
TEST(Win32Files, ARenameWaitsForAReaderToLetGoOfTheFile) {
  struct Case {
    const char* what;
    DWORD share;
  };
  const Case cases[] = {
      {"a reader that allows reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"a reader that allows deleting too", kShareAll},
      {"a reader that allows reading alone", FILE_SHARE_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("NEWS.ANS", "old\r\n");
    dir.Write("NEW.TMP", "new\r\n");
    Reader reader("NEWS.ANS", c.share);
    ASSERT_TRUE(reader.open());
    // 0.8 s lies well inside the four seconds for which the next test wants a blocked rename to
    // keep trying.
    reader.CloseAfter(std::chrono::milliseconds(800));
    const auto began = Clock::now();
    // EXPECT, not ASSERT: returning here would skip Join() and destroy a running thread.
    EXPECT_EQ(FileFault::None, SystemFileServices().Rename("NEW.TMP", "NEWS.ANS"));
    reader.Join();
    EXPECT_EQ("new\r\n", dir.Read("NEWS.ANS"));
    // One name left shows that the source is gone and that no helper file stayed behind.
    EXPECT_EQ((std::vector<std::string>{"NEWS.ANS"}), dir.Listing());
    std::cout << c.what << ": the rename took "
              << std::chrono::duration<double>(Clock::now() - began).count() << " s\n";
  }
}

TEST(Win32Files, ARenameGivesUpAfterSomeSecondsAndChangesNothing) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old\r\n");
  dir.Write("NEW.TMP", "new\r\n");
  Reader reader("NEWS.ANS", FILE_SHARE_READ);
  ASSERT_TRUE(reader.open());
  const auto began = Clock::now();
  // The time is taken straight after the call, and the result is only looked at afterwards, since
  // success is a legal answer on some systems.
  const FileFault fault = SystemFileServices().Rename("NEW.TMP", "NEWS.ANS");
  const double waited = std::chrono::duration<double>(Clock::now() - began).count();
  // If the open handle did not block the rename, there is no giving up to measure.
  if (fault == FileFault::None) {
    GTEST_SKIP() << "this system renames over a file that another program holds open";
  }
  // Windows tells a sharing violation, Wine a denied access.
  EXPECT_TRUE(fault == FileFault::PermissionDenied || fault == FileFault::AccessError)
      << FileFaultMessage(fault);
  // The lower bound shows that it kept trying, the upper one that it stops. A wait of 5 s passes;
  // 0.1 s or 12 s fails.
  EXPECT_GT(waited, 4.0);
  EXPECT_LT(waited, 10.0);
  reader.Close();
  // Both names still hold their own bytes: the failed rename neither replaced the target nor used
  // up the source.
  EXPECT_EQ("old\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ("new\r\n", dir.Read("NEW.TMP"));
}

// A plain rename brings the source's attributes along, and Windows refuses to replace a read-only
// target that way. Here the target's flags must survive on the new contents.
TEST(Win32Files, AReplacedFileKeepsItsAttributes) {
  struct Case {
    const char* what;
    DWORD attributes;
  };
  const Case cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY},
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
      {"none", FILE_ATTRIBUTE_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("NEWS.ANS", "old\r\n");
    dir.Write("NEW.TMP", "new\r\n");
    ASSERT_TRUE(::SetFileAttributesA("NEWS.ANS", c.attributes));
    // Wine keeps only the read-only flag (in the permission bits); the
    // others it may drop on its own.
    const DWORD stored =
        AttributesOf("NEWS.ANS") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(FileFault::None, SystemFileServices().Rename("NEW.TMP", "NEWS.ANS"));
    EXPECT_EQ("new\r\n", dir.Read("NEWS.ANS"));
    // Compared with what the system stored before the rename, not with c.attributes: where the
    // hidden flag was dropped, that case compares 0 with 0. The mask keeps out other bits, such as
    // the archive flag.
    EXPECT_EQ(stored, AttributesOf("NEWS.ANS") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    (void)::SetFileAttributesA("NEWS.ANS", FILE_ATTRIBUTE_NORMAL);
  }
}

// The access entries of the file's DACL, as text.
std::string AccessOf(const std::string& name) {
  // dacl points into the block that descriptor owns, so only the descriptor is freed, and only
  // after the last entry has been read.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoA(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "(none)";
  }
  // A missing DACL grants everyone full access while an empty one grants nobody anything, so they
  // give different texts: "(no DACL)" and "0 entries:".
  std::string text = dacl ? std::to_string(dacl->AceCount) + " entries:" : "(no DACL)";
  for (WORD index = 0; dacl && index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!::GetAce(dacl, index, &entry)) continue;
    // Allowed and denied entries share this layout for header and mask. One entry that allows
    // generic file reading comes out as "1 entries: 0/1179785", type 0 and mask 120089h. The
    // account is not part of the text.
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    text += " " + std::to_string(allowed->Header.AceType) + "/" + std::to_string(allowed->Mask);
  }
  ::LocalFree(descriptor);
  return text;
}

// A renamed file normally keeps its own access entries, so the new contents would arrive with
// those of NEW.TMP. The test wants the entries of the replaced file instead.
TEST(Win32Files, AReplacedFileKeepsTheAccessEntriesASysopSet) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old\r\n");
  dir.Write("NEW.TMP", "new\r\n");
  // Everyone may read the bulletin, and nothing more.
  EXPLICIT_ACCESS_A entry{};
  // An array, not a literal, because the trustee's name field is a pointer to non-const
  // characters; the file's name below is one for the same reason.
  char everyone[] = "EVERYONE";
  entry.grfAccessPermissions = GENERIC_READ;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  entry.Trustee.ptstrName = everyone;
  PACL dacl = nullptr;
  // With no old list given, the new one holds this entry alone. Windows allocates it, and
  // LocalFree releases it below.
  ASSERT_EQ(ERROR_SUCCESS, ::SetEntriesInAclA(1, &entry, nullptr, &dacl));
  char name[] = "NEWS.ANS";
  // The PROTECTED flag keeps the directory's inheritable entries out, so the list can differ from
  // that of NEW.TMP. The result is kept, not asserted, because a refusal leads to the skip below.
  const DWORD set = ::SetNamedSecurityInfoA(
      name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, dacl, nullptr);
  ::LocalFree(dacl);
  const std::string sysops = AccessOf("NEWS.ANS");
  // If both files showed the same entries, the last check could not tell kept entries from those
  // the source brought along.
  if (set != ERROR_SUCCESS || sysops == AccessOf("NEW.TMP")) {
    GTEST_SKIP() << "this system keeps no access entries of its own for a file (Wine without "
                    "extended attributes)";
  }
  EXPECT_EQ(FileFault::None, SystemFileServices().Rename("NEW.TMP", "NEWS.ANS"));
  EXPECT_EQ("new\r\n", dir.Read("NEWS.ANS"));
  EXPECT_EQ(sysops, AccessOf("NEWS.ANS"));
}

TEST(Win32Files, AReadOnlyFileIsKeptAsideWritableAndDeletedLikeAnyOther) {
  TempDir dir;
  dir.Write("NEWS.ANS", "old\r\n");
  ASSERT_TRUE(::SetFileAttributesA("NEWS.ANS", FILE_ATTRIBUTE_READONLY));
  FileServices& files = SystemFileServices();
  ASSERT_EQ(FileFault::None, files.KeepCopy("NEWS.ANS", "NEWS.OLD"));
  EXPECT_EQ("old\r\n", dir.Read("NEWS.OLD"));
  EXPECT_TRUE(AttributesOf("NEWS.ANS") & FILE_ATTRIBUTE_READONLY);
  // A plain CopyFile would carry the flag over. Hard links share their attributes, so this and the
  // check above also show that NEWS.OLD is a file of its own.
  EXPECT_FALSE(AttributesOf("NEWS.OLD") & FILE_ATTRIBUTE_READONLY);
  // The copy is writable and goes as usual; ANSWER.TXT below still has its flag, with which a bare
  // DeleteFile refuses.
  EXPECT_EQ(FileFault::None, files.Remove("NEWS.OLD"));

  // A read-only file of one name goes as on POSIX, where the directory
  // decides.
  dir.Write("ANSWER.TXT", "x");
  ASSERT_TRUE(::SetFileAttributesA("ANSWER.TXT", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FileFault::None, files.Remove("ANSWER.TXT"));
  EXPECT_TRUE(AttributesOf("NEWS.ANS") & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ((std::vector<std::string>{"NEWS.ANS"}), dir.Listing());
  (void)::SetFileAttributesA("NEWS.ANS", FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Files, NamesPastTheSystemsPathLimitWork) {
  TempDir dir;
  // Six levels of 60 characters: the names pass 260 characters at the
  // fourth level already.
  std::string name;
  for (int level = 0; level < 6; ++level) {
    // Each round adds 58 letters and a backslash, 59 characters, so six rounds make 354.
    name += std::string(58, static_cast<char>('A' + level)) + "\\";
    const std::wstring full =
        L"\\\\?\\" + dir.path().wstring() + L"\\" + std::wstring(name.begin(), name.end());
    ASSERT_TRUE(::CreateDirectoryW(full.c_str(), nullptr)) << level;
  }
  // The name brings 354 characters, so the directory's own path must bring at least 47.
  ASSERT_GT(dir.path().string().size() + name.size(), 400u);
  FileServices& files = SystemFileServices();
  WriteWithServices(name + "NEWS.ANS", "old\r\n");
  FileStatus status;
  ASSERT_EQ(FileFault::None, files.Status(name + "NEWS.ANS", status));
  EXPECT_EQ(EntryKind::File, status.kind);
  EXPECT_EQ(5, status.length);

  FileHandle handle;
  std::string temporary;
  // From here the steps follow a careful replacement: write a new file under a unique name, flush
  // and close it, keep the old one aside, then rename over it.
  ASSERT_EQ(FileFault::None, files.CreateUnique(name, "NEWS.ANS.", ".TMP", handle, temporary));
  ASSERT_EQ(FileFault::None, files.Write(handle, "new\r\n", 5));
  ASSERT_EQ(FileFault::None, files.FlushToDisk(handle));
  ASSERT_EQ(FileFault::None, files.Close(handle));
  ASSERT_EQ(FileFault::None, files.KeepCopy(name + "NEWS.ANS", name + "NEWS.OLD"));
  // The target is spelled in lower case on purpose: Windows ignores case, so this must replace
  // NEWS.ANS and not add a third file.
  ASSERT_EQ(FileFault::None, files.Rename(temporary, name + "news.ans"));
  EXPECT_EQ("new\r\n", ReadWithServices(name + "NEWS.ANS"));
  EXPECT_EQ("old\r\n", ReadWithServices(name + "NEWS.OLD"));
  std::vector<std::string> names;
  ASSERT_EQ(FileFault::None, files.List(name, names));
  EXPECT_EQ(2u, names.size());
  EXPECT_EQ(FileFault::None, files.Remove(name + "*.OLD"));
  FileHandle lock;
  ASSERT_EQ(FileFault::None, files.Lock(name + "NEWS.LCK", 0, lock));
  EXPECT_EQ(FileFault::None, files.Unlock(lock));
  // Takes NEWS.ANS, and NEWS.LCK should it still be there. The directory must be empty before
  // RemoveDirectoryW can take it.
  EXPECT_EQ(FileFault::None, files.Remove(name + "NEWS.*"));
  ASSERT_EQ(FileFault::None, files.List(name, names));
  EXPECT_TRUE(names.empty());
  // TempDir removes the directories through the standard library, which
  // cannot reach so deep on Windows: they go here, deepest first.
  for (std::string level = name; !level.empty();) {
    const std::wstring full =
        L"\\\\?\\" + dir.path().wstring() + L"\\" + std::wstring(level.begin(), level.end());
    EXPECT_TRUE(::RemoveDirectoryW(full.c_str()));
    // Cuts one level, 58 letters and a backslash: 354, 295 and so on down to 59 and 0, where the
    // loop ends. The number must match the length built above, or the subtraction would wrap.
    level.resize(level.size() - 59);
  }
}

// Once the program has switched the file functions to OEM, as the door does
// at its start, a name's bytes are CP437, as on DOS and in the bulletins.
TEST(Win32Files, NamesAreReadInTheOemCodePageOnceTheProgramAsksForIt) {
  // The byte 8Eh means the expected letter only where the OEM code page is 437.
  if (::GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page here is " << ::GetOEMCP();
  TempDir dir;
  ::SetFileApisToOEM();
  WriteWithServices(
      "\x8E"
      "RGER.TXT",
      "x");  // 8Eh is A with diaeresis in CP437
  std::vector<std::string> names;
  // The switch to OEM holds for the whole process, so this is an EXPECT: an ASSERT could return
  // before the switch back and leave later tests in OEM.
  EXPECT_EQ(FileFault::None, SystemFileServices().List(".\\", names));
  ::SetFileApisToANSI();
  EXPECT_EQ((std::vector<std::string>{"\x8E"
                                      "RGER.TXT"}),
            names);
  // The wide search shows the name as the file system stores it, whatever code page is set. Read
  // as Windows-1252, 8Eh would have become U+017D.
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(L"*.TXT", &entry);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  ::FindClose(search);
  EXPECT_EQ(std::wstring(L"\u00C4RGER.TXT"), entry.cFileName);
}

TEST(Win32Files, AMissingDriveIsAPathNotFound) {
  const DWORD drives = ::GetLogicalDrives();
  char letter = 0;
  for (char candidate = 'Q'; candidate <= 'Y' && !letter; ++candidate) {
    // Bit 0 stands for A:, so Q: is bit 16. The first clear bit sets letter, which also ends the
    // loop.
    if (!(drives & (1u << (candidate - 'A')))) letter = candidate;
  }
  ASSERT_NE(0, letter) << "every drive from Q: to Y: exists";
  const std::string name = std::string(1, letter) + ":\\BBS\\NEWS.ANS";
  FileServices& files = SystemFileServices();
  FileStatus status;
  FileHandle handle;
  EXPECT_EQ(FileFault::PathNotFound, files.Status(name, status));
  EXPECT_EQ(FileFault::PathNotFound, files.Open(name, FileMode::Read, handle));
}

TEST(Win32Files, OpensAFileOnADiskAloneNeitherADeviceNorAPipe) {
  TempDir dir;
  // The process id keeps two test runs at the same time from meeting on one pipe.
  const std::string pipe = "\\\\.\\pipe\\corvanto-open-" + std::to_string(::GetCurrentProcessId());
  FileServices& files = SystemFileServices();
  // A bare CreateFile would open both names, so each of the ten passes shows a refusal by the
  // services themselves.
  for (const std::string& name : {std::string("NUL"), pipe}) {
    for (const FileMode mode : {FileMode::Read, FileMode::Write, FileMode::Append,
                                FileMode::ReadWrite, FileMode::ReadNoLink}) {
      SCOPED_TRACE(name + " opened as mode " + std::to_string(static_cast<int>(mode)));
      // A pipe instance of its own for each open, which it would connect to.
      const HANDLE server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                               4096, 4096, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, server);
      FileHandle handle;
      EXPECT_EQ(FileFault::AccessError, files.Open(name, mode, handle));
      ::CloseHandle(server);
    }
  }
  // An ordinary file must still open, or refusing everything would pass too.
  WriteWithServices("NEWS.ASC", "kept");
  EXPECT_EQ("kept", ReadWithServices("NEWS.ASC"));
}

}  // namespace
}  // namespace corvanto
