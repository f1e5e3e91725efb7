/* durable-copy: the yardstick of `make bench`. It does what a durable `cp`
 * then `mv` of each named file costs, and nothing more: reads the file through
 * one 64 KiB buffer into a new temporary file beside it, flushes that to disk,
 * and, once every copy is written, renames each over its old name and flushes
 * the directories. No lock, no lines, no screen. Plain C, so that its own
 * start is what any small program's start costs.
 *
 *   durable-copy FILE...
 *   durable-copy --read FILE...
 *
 * With --read it only reads each file through the same buffer, writing
 * nothing: the yardstick of a command that reads the board once.
 *
 * A failure before the renames removes the copies it made and leaves every
 * FILE as it was; any failure exits with 1. POSIX only. */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBufferSize = 64 * 1024 };

static char buffer[kBufferSize];
static char** copies;  /* NAME.copy for each FILE */
static int madeCopies; /* how many of them exist; removed again if the run fails */

static void Fail(const char* what, const char* name) {
  const int error = errno;
  fprintf(stderr, "durable-copy: %s %s: %s\n", what, name, strerror(error));
  for (int i = 0; i < madeCopies; ++i) unlink(copies[i]);
  exit(1);
}

static char* Joined(const char* first, size_t firstLength, const char* second) {
  const size_t secondLength = strlen(second);
  char* joined = malloc(firstLength + secondLength + 1);
  if (joined == NULL) Fail("out of memory for", first);
  memcpy(joined, first, firstLength);
  memcpy(joined + firstLength, second, secondLength + 1);
  return joined;
}

/* The directory that holds `name`: "." when it has no slash. */
static char* DirectoryOf(const char* name) {
  const char* slash = strrchr(name, '/');
  if (slash == NULL) return Joined(".", 1, "");
  if (slash == name) return Joined("/", 1, "");
  return Joined(name, (size_t)(slash - name), "");
}

static void WriteAll(int descriptor, const char* bytes, size_t size, const char* name) {
  while (size > 0) {
    const ssize_t put = write(descriptor, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail("cannot write", name);
    bytes += put;
    size -= (size_t)put;
  }
}

/* Copies `source` into a new file `copy`, then flushes the copy to disk. */
static void CopyAndFlush(const char* source, const char* copy) {
  const int input = open(source, O_RDONLY | O_CLOEXEC);
  if (input < 0) Fail("cannot open", source);
  const int output = open(copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (output < 0) Fail("cannot create", copy);
  ++madeCopies;
  for (;;) {
    const ssize_t got = read(input, buffer, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", source);
    if (got == 0) break;
    WriteAll(output, buffer, (size_t)got, copy);
  }
  close(input);
  if (fsync(output) != 0) Fail("cannot flush", copy);
  if (close(output) != 0) Fail("cannot close", copy);
}

static void ReadOnce(const char* source) {
  const int input = open(source, O_RDONLY | O_CLOEXEC);
  if (input < 0) Fail("cannot open", source);
  for (;;) {
    const ssize_t got = read(input, buffer, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", source);
    if (got == 0) break;
  }
  close(input);
}

static void FlushDirectory(const char* directory) {
  const int descriptor = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", directory);
  if (fsync(descriptor) != 0) Fail("cannot flush", directory);
  close(descriptor);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: durable-copy [--read] FILE...\n");
    return 2;
  }
  if (strcmp(argv[1], "--read") == 0) {
    for (int i = 2; i < argc; ++i) ReadOnce(argv[i]);
    return 0;
  }
  const int count = argc - 1;
  char** const names = argv + 1;
  copies = calloc((size_t)count, sizeof *copies);
  if (copies == NULL) Fail("out of memory for", names[0]);
  for (int i = 0; i < count; ++i) {
    copies[i] = Joined(names[i], strlen(names[i]), ".copy");
    CopyAndFlush(names[i], copies[i]);
  }

  for (int i = 0; i < count; ++i) {
    if (rename(copies[i], names[i]) != 0) Fail("cannot rename", copies[i]);
  }
  madeCopies = 0; /* renamed: nothing is left to remove */

  /* Each directory once, in the order the files name them. */
  for (int i = 0; i < count; ++i) {
    char* const directory = DirectoryOf(names[i]);
    int seen = 0;
    for (int j = 0; j < i && !seen; ++j) {
      char* const earlier = DirectoryOf(names[j]);
      seen = strcmp(earlier, directory) == 0;
      free(earlier);
    }
    if (!seen) FlushDirectory(directory);
    free(directory);
  }
  return 0;
}
