#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

// A classic record lock over the whole file, as Wine takes one for a
// Windows door's LockFileEx, and Samba and NFS clients for remote nodes.
bool RecordLock(int descriptor, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return ::fcntl(descriptor, F_SETLK, &whole) == 0;
}

TEST(BulletinLock, MeetsTheRecordLocksOfWindowsAndRemoteNodes) {
  TempDir dir;
  const int other = ::open("NEWS.LCK", O_RDWR | O_CREAT, 0666);
  ASSERT_GE(other, 0);
  FileServices& files = SystemFileServices();
  FileHandle lock;

  ASSERT_TRUE(RecordLock(other, F_WRLCK));
  EXPECT_EQ(FileFault::PermissionDenied, files.Lock("NEWS.LCK", 0, lock));
  ASSERT_TRUE(RecordLock(other, F_UNLCK));

  ASSERT_EQ(FileFault::None, files.Lock("NEWS.LCK", 0, lock));
  EXPECT_FALSE(RecordLock(other, F_WRLCK));  // the other node waits for the run
  EXPECT_FALSE(RecordLock(other, F_RDLCK));
  EXPECT_EQ(FileFault::None, files.Unlock(lock));
  EXPECT_TRUE(RecordLock(other, F_WRLCK));
  ::close(other);
}

}  // namespace
}  // namespace corvanto
