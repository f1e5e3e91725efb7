/*
 * Plays out a bulletin that changes at the moment a web refresh releases its lock, and checks that
 * one call of RefreshWebFiles still ends with the new bulletin on the page. PostAtUnlock passes
 * the file calls on to a file system in memory and runs a hook after the unlock; the hook puts the
 * second bulletin in place. The test then compares both the page and the stamp kept with it
 * against the files as they stand at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/MemoryFileServices.h"
#include "web/WebPages.h"
#include "web/WebRefresh.h"

namespace corvanto {
namespace {

// Articles run from `newest` down to 1, the newest on top, each followed by a blank line.
// Bulletin(2) therefore is Bulletin(1) with "Article 2" put in above "Article 1", as a post would
// leave it.
std::string Bulletin(int newest) {
  std::string bytes = "News\r\n\r\n";
  for (int number = newest; number >= 1; --number) {
    bytes += "Article " + std::to_string(number) + "\r\n\r\n";
  }
  return bytes + "Press [Enter] to Continue: \x01\r\n";
}

// Memory file services that run `onUnlock` once, as the web lock is let go:
// another node's post lands just then, finds the lock still held and
// leaves its refresh to the run that holds it.
class PostAtUnlock final : public FileServices {
 public:
  std::function<void()> onUnlock;
  // The test and its hook put files here directly, past the overrides, so setting up cannot set
  // off the hook.
  MemoryFileServices memory;

  // The overrides hand their arguments and the fault on unchanged; Unlock alone adds a step.
  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override {
    return memory.Open(name, mode, handle);
  }
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle,
                         std::string& name) override {
    return memory.CreateUnique(directory, stem, suffix, handle, name);
  }
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override {
    return memory.Read(handle, buffer, capacity, got);
  }
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override {
    return memory.Write(handle, bytes, size);
  }
  FileFault Length(FileHandle handle, std::int64_t& length) override {
    return memory.Length(handle, length);
  }
  FileFault Seek(FileHandle handle, std::int64_t offset) override {
    return memory.Seek(handle, offset);
  }
  FileFault StartFlushToDisk(FileHandle handle) override { return memory.StartFlushToDisk(handle); }
  FileFault FlushToDisk(FileHandle handle) override { return memory.FlushToDisk(handle); }
  FileFault Close(FileHandle handle) override { return memory.Close(handle); }
  FileFault Status(const std::string& name, FileStatus& status) override {
    return memory.Status(name, status);
  }
  FileFault LinkStatus(const std::string& name, FileStatus& status) override {
    return memory.LinkStatus(name, status);
  }
  FileFault Remove(const std::string& pattern) override { return memory.Remove(pattern); }
  FileFault FinalName(const std::string& name, std::string& finalName) override {
    return memory.FinalName(name, finalName);
  }
  FileFault Rename(const std::string& from, const std::string& to) override {
    return memory.Rename(from, to);
  }
  FileFault KeepCopy(const std::string& from, const std::string& to) override {
    return memory.KeepCopy(from, to);
  }
  FileFault List(const std::string& directory, std::vector<std::string>& names) override {
    return memory.List(directory, names);
  }
  FileFault MakeDirectory(const std::string& name) override { return memory.MakeDirectory(name); }
  FileFault RemoveEmptyDirectory(const std::string& name) override {
    return memory.RemoveEmptyDirectory(name);
  }
  FileFault FlushDirectory(const std::string& directory) override {
    return memory.FlushDirectory(directory);
  }
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override {
    return memory.Lock(name, waitSeconds, handle);
  }
  FileFault Unlock(FileHandle handle) override {
    const FileFault fault = memory.Unlock(handle);
    // The lock is released before the hook runs. The exchange empties `onUnlock` before the call,
    // so the unlock after the second look finds no hook and the bulletin changes just once. The
    // fault returned is that of the unlock, whatever the hook did.
    if (onUnlock) std::exchange(onUnlock, nullptr)();
    return fault;
  }
};

// A post that lands as a refresh lets the web lock go is not lost: the run
// that held the lock looks at the bulletins once more and shows it.
TEST(WebRefresh, APostThatFoundTheLockHeldIsShownByTheRunThatHeldIt) {
  PostAtUnlock files;
  ASSERT_EQ(FileFault::None, files.memory.MakeDirectory("/www"));
  ASSERT_TRUE(files.memory.Put("NEWS.ANS", Bulletin(1)));
  ASSERT_TRUE(files.memory.Put("NEWS.WEB", "directory /www/\r\ntitle Board\r\n"));
  const BulletinNames names = NamesOf(".\\", "NEWS");
  // Set after the files are in place and before the refresh, so the first look sees one article
  // and the second look two.
  files.onUnlock = [&files] { ASSERT_TRUE(files.memory.Put("NEWS.ANS", Bulletin(2))); };

  ASSERT_EQ("", RefreshWebFiles(files, names));
  std::string page;
  ASSERT_EQ(FileFault::None, ReadRange(files, "/www/index.html", 0, 1 << 20, page));
  EXPECT_NE(std::string::npos, page.find("Article 2")) << page;
  FileFault fault = FileFault::None;
  // The stamp worked out from the files now must equal the one stored beside the pages. Had the
  // run stored the stamp of the first bulletin, the page and its state would disagree.
  EXPECT_EQ(WebStampText(files, names, fault), StateStamp(files, "/www/"));
}

}  // namespace
}  // namespace corvanto
