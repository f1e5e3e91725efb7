/*
 * Checks, through the message text, what an errno value and the path that met it turn into. The
 * error alone does not settle the answer: ENOENT stands in two rows, once where only the file is
 * missing and once where its directory is missing too, and the two must give different messages.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/posix/FaultFromErrno.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

TEST(FaultFromErrno, MapsEachErrorOntoItsMessage) {
  TempDir dir;
  struct Case {
    int error;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, "./MISSING.TXT", "File not found"},
      {ENOENT, "./NODIR/MISSING.TXT", "Path not found"},
      {ENOTDIR, "./FILE/X", "Path not found"},
      {EACCES, "./X", "Path/File access error"},
      {EPERM, "./X", "Path/File access error"},
      {EISDIR, "./X", "Path/File access error"},
      {EROFS, "./X", "Permission denied"},
      {EWOULDBLOCK, "./X", "Permission denied"},
      {ENOSPC, "./X", "Disk full"},
      {EDQUOT, "./X", "Disk full"},
      {EMFILE, "./X", "Too many files"},
      {ENFILE, "./X", "Too many files"},
      {EIO, "./X", "Device I/O error"},
      {ENXIO, "./X", "Device unavailable"},
      {ENODEV, "./X", "Device unavailable"},
      {EPROTO, "./X", "Device I/O error"},
  };
  for (const Case& c : cases) {
    // One assertion serves all rows, so the error's own text tells which of them failed.
    SCOPED_TRACE(std::strerror(c.error));
    EXPECT_STREQ(c.message, FileFaultMessage(FaultFromErrno(c.error, c.path)));
  }
}

}  // namespace
}  // namespace corvanto
