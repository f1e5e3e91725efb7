/* A passthrough FUSE file system for the tests of the board's locks:
 *   corvanto_lock_fs BACKING MOUNTPOINT local|failing|stale [FUSE options...]
 * shows the directory BACKING at MOUNTPOINT. "local" passes no lock on, so
 * the kernel keeps the locks taken through this mount to this mount, as
 * the FUSE clients of sshfs and smbnetfs do; two mounts of one directory
 * then stand for two machines that both "hold" a lock. "failing" refuses
 * every lock with ENOLCK, as an NFS mount without its lock service does.
 * "stale" names every file as a GlusterFS client names one that another
 * machine has replaced: the first link made from a name fails with EIO,
 * and so does every later one until the name has been opened again (which
 * looks it up afresh). Mount it with -o subtype=sshfs to be taken for
 * sshfs. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static char backing[PATH_MAX];
static int staleNames = 0;

/* For "stale": the names opened since a link from them failed. */
enum { kNamesKept = 64 };
static char reopened[kNamesKept][PATH_MAX];
static char failedLinks[kNamesKept][PATH_MAX];

static int Find(char names[][PATH_MAX], const char* path) {
  for (int at = 0; at < kNamesKept; ++at) {
    if (strcmp(names[at], path) == 0) return at;
  }
  return -1;
}

static void Keep(char names[][PATH_MAX], const char* path) {
  if (Find(names, path) >= 0) return;
  const int free = Find(names, "");
  if (free >= 0) snprintf(names[free], PATH_MAX, "%s", path);
}

static void Drop(char names[][PATH_MAX], const char* path) {
  const int at = Find(names, path);
  if (at >= 0) names[at][0] = '\0';
}

static void Backed(const char* path, char* full) {
  snprintf(full, PATH_MAX, "%s%s", backing, path);
}

static int Result(int value) { return value < 0 ? -errno : value; }

static int LfsGetattr(const char* path, struct stat* status, struct fuse_file_info* info) {
  char full[PATH_MAX];
  if (info != NULL) return Result(fstat((int)info->fh, status));
  Backed(path, full);
  return Result(lstat(full, status));
}

static int LfsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* info, enum fuse_readdir_flags flags) {
  char full[PATH_MAX];
  (void)offset;
  (void)info;
  (void)flags;
  Backed(path, full);
  DIR* directory = opendir(full);
  if (directory == NULL) return -errno;
  for (struct dirent* entry; (entry = readdir(directory)) != NULL;) {
    if (fill(buffer, entry->d_name, NULL, 0, 0) != 0) break;
  }
  closedir(directory);
  return 0;
}

static int LfsOpen(const char* path, struct fuse_file_info* info) {
  char full[PATH_MAX];
  if (Find(failedLinks, path) >= 0) Keep(reopened, path);
  Backed(path, full);
  const int descriptor = open(full, info->flags & ~O_NOFOLLOW);
  if (descriptor < 0) return -errno;
  info->fh = (uint64_t)descriptor;
  return 0;
}

static int LfsCreate(const char* path, mode_t mode, struct fuse_file_info* info) {
  char full[PATH_MAX];
  Backed(path, full);
  const int descriptor = open(full, info->flags & ~O_NOFOLLOW, mode);
  if (descriptor < 0) return -errno;
  info->fh = (uint64_t)descriptor;
  return 0;
}

static int LfsRead(const char* path, char* buffer, size_t size, off_t offset,
                   struct fuse_file_info* info) {
  (void)path;
  return Result((int)pread((int)info->fh, buffer, size, offset));
}

static int LfsWrite(const char* path, const char* buffer, size_t size, off_t offset,
                    struct fuse_file_info* info) {
  (void)path;
  return Result((int)pwrite((int)info->fh, buffer, size, offset));
}

static int LfsRelease(const char* path, struct fuse_file_info* info) {
  (void)path;
  close((int)info->fh);
  return 0;
}

static int LfsFsync(const char* path, int dataOnly, struct fuse_file_info* info) {
  (void)path;
  return Result(dataOnly ? fdatasync((int)info->fh) : fsync((int)info->fh));
}

static int LfsTruncate(const char* path, off_t size, struct fuse_file_info* info) {
  char full[PATH_MAX];
  if (info != NULL) return Result(ftruncate((int)info->fh, size));
  Backed(path, full);
  return Result(truncate(full, size));
}

static int LfsUnlink(const char* path) {
  char full[PATH_MAX];
  Backed(path, full);
  return Result(unlink(full));
}

static int LfsMkdir(const char* path, mode_t mode) {
  char full[PATH_MAX];
  Backed(path, full);
  return Result(mkdir(full, mode));
}

static int LfsRmdir(const char* path) {
  char full[PATH_MAX];
  Backed(path, full);
  return Result(rmdir(full));
}

static int LfsRename(const char* from, const char* to, unsigned int flags) {
  char fullFrom[PATH_MAX], fullTo[PATH_MAX];
  if (flags != 0) return -EINVAL;
  Backed(from, fullFrom);
  Backed(to, fullTo);
  return Result(rename(fullFrom, fullTo));
}

static int LfsLink(const char* from, const char* to) {
  char fullFrom[PATH_MAX], fullTo[PATH_MAX];
  if (staleNames) {
    if (Find(reopened, from) < 0) {
      Keep(failedLinks, from);
      return -EIO;
    }
    Drop(reopened, from);
    Drop(failedLinks, from);
  }
  Backed(from, fullFrom);
  Backed(to, fullTo);
  return Result(link(fullFrom, fullTo));
}

static int LfsChmod(const char* path, mode_t mode, struct fuse_file_info* info) {
  char full[PATH_MAX];
  (void)info;
  Backed(path, full);
  return Result(chmod(full, mode));
}

static int LfsChown(const char* path, uid_t user, gid_t group, struct fuse_file_info* info) {
  char full[PATH_MAX];
  (void)info;
  Backed(path, full);
  return Result(lchown(full, user, group));
}

static int LfsUtimens(const char* path, const struct timespec times[2],
                      struct fuse_file_info* info) {
  char full[PATH_MAX];
  (void)info;
  Backed(path, full);
  return Result(utimensat(AT_FDCWD, full, times, AT_SYMLINK_NOFOLLOW));
}

static int LfsStatfs(const char* path, struct statvfs* status) {
  char full[PATH_MAX];
  Backed(path, full);
  return Result(statvfs(full, status));
}

static int LfsFailingLock(const char* path, struct fuse_file_info* info, int command,
                          struct flock* lock) {
  (void)path;
  (void)info;
  (void)command;
  (void)lock;
  return -ENOLCK;
}

int main(int argc, char** argv) {
  if (argc < 4 || (strcmp(argv[3], "local") != 0 && strcmp(argv[3], "failing") != 0 &&
                   strcmp(argv[3], "stale") != 0)) {
    fprintf(stderr, "usage: %s BACKING MOUNTPOINT local|failing|stale [FUSE options...]\n",
            argv[0]);
    return 2;
  }
  if (realpath(argv[1], backing) == NULL) {
    perror(argv[1]);
    return 2;
  }
  static struct fuse_operations operations;
  operations.getattr = LfsGetattr;
  operations.readdir = LfsReaddir;
  operations.open = LfsOpen;
  operations.create = LfsCreate;
  operations.read = LfsRead;
  operations.write = LfsWrite;
  operations.release = LfsRelease;
  operations.fsync = LfsFsync;
  operations.truncate = LfsTruncate;
  operations.unlink = LfsUnlink;
  operations.mkdir = LfsMkdir;
  operations.rmdir = LfsRmdir;
  operations.rename = LfsRename;
  operations.link = LfsLink;
  operations.chmod = LfsChmod;
  operations.chown = LfsChown;
  operations.utimens = LfsUtimens;
  operations.statfs = LfsStatfs;
  if (strcmp(argv[3], "failing") == 0) operations.lock = LfsFailingLock;
  staleNames = strcmp(argv[3], "stale") == 0;
  /* FUSE sees: the program, the mount point, the options; in the foreground. */
  char** fuseArguments = calloc((size_t)argc + 2, sizeof *fuseArguments);
  if (fuseArguments == NULL) return 1;
  int count = 0;
  fuseArguments[count++] = argv[0];
  fuseArguments[count++] = argv[2];
  fuseArguments[count++] = "-f";
  if (staleNames) fuseArguments[count++] = "-s"; /* one thread: the names' tables are shared */
  for (int at = 4; at < argc; ++at) fuseArguments[count++] = argv[at];
  return fuse_main(count, fuseArguments, &operations, NULL);
}
