#include <gtest/gtest.h>

#include "input/BoardLocks.h"
#include "support/FaultyFileServices.h"
#include "support/TempDir.h"

namespace corvanto {
namespace {

const BulletinNames kNews = NamesOf(".\\", "NEWS");

// A network file system reports a bulletin that another node is renaming
// a new one over as failed or gone for a moment: the open is made again
// under the board's lock, where no replacement runs, and the lock goes.
TEST(OpenBulletinToRead, OpensAgainUnderTheLockWhereAReplacementGotInTheWay) {
  TempDir dir;
  dir.Write("NEWS.ANS", "news\r\n");
  for (const FileFault fault : {FileFault::DeviceIoError, FileFault::FileNotFound}) {
    SCOPED_TRACE(FileFaultMessage(fault));
    FaultyFileServices faulty(1, fault);
    FileHandle handle;
    ASSERT_EQ(FileFault::None, OpenBulletinToRead(kNews, "NEWS.ANS", handle));
    EXPECT_EQ(1u, faulty.CountOf("Lock"));
    EXPECT_EQ(1u, faulty.CountOf("Unlock"));
    (void)CurrentFileServices().Close(handle);
  }
  // One that is truly missing stays missing; one that may not be read is
  // not waited for.
  FileHandle handle;
  EXPECT_EQ(FileFault::FileNotFound, OpenBulletinToRead(kNews, "NEWS.ASC", handle));
  FaultyFileServices denied(1, FileFault::AccessError);
  EXPECT_EQ(FileFault::AccessError, OpenBulletinToRead(kNews, "NEWS.ANS", handle));
  EXPECT_EQ(0u, denied.CountOf("Lock"));
}

}  // namespace
}  // namespace corvanto
