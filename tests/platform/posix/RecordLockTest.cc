#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// Another run's lock, held on an open file of its own, as another process
// holds it.
bool OtherRunLock(int descriptor, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return ::fcntl(descriptor, F_OFD_SETLK, &whole) == 0;
}

// A wait for the lock ends when the other run lets go, long before its
// limit; a wait that reaches its limit gives up, and lets go of the lock
// that it would have got, so that the next run is not kept out.
TEST(BulletinLock, AWaitTakesTheLockWhenItIsFreeAndAWaitGivenUpHoldsNothing) {
  TempDir dir;
  const int other = ::open("NEWS.LCK", O_RDWR | O_CREAT, 0666);
  ASSERT_GE(other, 0);
  FileServices& files = SystemFileServices();
  FileHandle lock;

  ASSERT_TRUE(OtherRunLock(other, F_WRLCK));
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    OtherRunLock(other, F_UNLCK);
  });
  EXPECT_EQ(FileFault::None, files.Lock("NEWS.LCK", 60, lock));
  release.join();
  EXPECT_FALSE(OtherRunLock(other, F_WRLCK));  // held by the run now
  EXPECT_EQ(FileFault::None, files.Unlock(lock));

  ASSERT_TRUE(OtherRunLock(other, F_WRLCK));
  EXPECT_EQ(FileFault::PermissionDenied, files.Lock("NEWS.LCK", 1, lock));
  ASSERT_TRUE(OtherRunLock(other, F_UNLCK));
  EXPECT_EQ(FileFault::None, files.Lock("NEWS.LCK", 10, lock));
  EXPECT_EQ(FileFault::None, files.Unlock(lock));
  // Nothing of the given-up wait holds it afterwards.
  bool taken = false;
  for (int tries = 0; tries < 100 && !taken; ++tries) {
    taken = OtherRunLock(other, F_WRLCK);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(taken);
  ::close(other);
}

}  // namespace
}  // namespace corvanto
