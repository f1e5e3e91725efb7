/*
 * Checks which message each listed Windows error code ends in. A code goes through FaultFromWin32
 * to a file fault and from there through FileFaultMessage to text, so a change in either step
 * shows here. The code alone decides, without a path: the rows touch no file and can stand in any
 * order.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/Files.h"
#include "platform/win32/FaultFromWin32.h"

namespace corvanto {
namespace {

TEST(FaultFromWin32, MapsEachErrorOntoItsMessage) {
  struct Case {
    DWORD error;
    const char* message;
  };
  // Codes that sound alike can part: ERROR_SHARING_VIOLATION gives "Permission denied", but
  // ERROR_ACCESS_DENIED gives "Path/File access error". A code newly added to the mapping needs a
  // row of its own, as nothing here notices one that the table lacks.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_NO_MORE_FILES, "File not found"},
      // A missing directory, and a drive that does not exist: Windows tells
      // both as a path it cannot find.
      {ERROR_PATH_NOT_FOUND, "Path not found"},
      {ERROR_DIRECTORY, "Path not found"},
      {ERROR_BAD_NETPATH, "Path not found"},
      {ERROR_BAD_NET_NAME, "Path not found"},
      {ERROR_SHARING_VIOLATION, "Permission denied"},
      {ERROR_LOCK_VIOLATION, "Permission denied"},
      {ERROR_WRITE_PROTECT, "Permission denied"},
      {ERROR_DRIVE_LOCKED, "Permission denied"},
      {ERROR_ACCESS_DENIED, "Path/File access error"},
      {ERROR_FILE_EXISTS, "Path/File access error"},
      {ERROR_ALREADY_EXISTS, "Path/File access error"},
      {ERROR_INVALID_NAME, "Path/File access error"},
      {ERROR_BAD_PATHNAME, "Path/File access error"},
      {ERROR_FILENAME_EXCED_RANGE, "Path/File access error"},
      {ERROR_DELETE_PENDING, "Path/File access error"},
      {ERROR_NOT_SAME_DEVICE, "Path/File access error"},
      {ERROR_CANT_ACCESS_FILE, "Path/File access error"},
      {ERROR_CANT_RESOLVE_FILENAME, "Path/File access error"},
      {ERROR_NOT_READY, "Disk not ready"},
      {ERROR_NOT_DOS_DISK, "Disk-media error"},
      {ERROR_UNRECOGNIZED_MEDIA, "Disk-media error"},
      {ERROR_UNRECOGNIZED_VOLUME, "Disk-media error"},
      {ERROR_INVALID_DRIVE, "Device unavailable"},
      {ERROR_BAD_UNIT, "Device unavailable"},
      {ERROR_DEV_NOT_EXIST, "Device unavailable"},
      {ERROR_WRITE_FAULT, "Device fault"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many files"},
      {ERROR_CANNOT_MAKE, "Too many files"},
      {ERROR_DISK_FULL, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, "Disk full"},
      {1295, "Disk full"},  // ERROR_DISK_QUOTA_EXCEEDED
      {ERROR_CRC, "Device I/O error"},
      {ERROR_SEEK, "Device I/O error"},
      {ERROR_GEN_FAILURE, "Device I/O error"},
  };
  for (const Case& c : cases) {
    // Shows the code in decimal, as 32 for ERROR_SHARING_VIOLATION.
    SCOPED_TRACE(std::to_string(c.error));
    EXPECT_STREQ(c.message, FileFaultMessage(FaultFromWin32(c.error)));
  }
}

}  // namespace
}  // namespace corvanto
