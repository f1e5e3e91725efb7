#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace corvanto {

/// What happens at the call that fails.
enum class FailureKind {
  Fault,  // the call gives the fault instead of running
  Kill,   // the process is killed (SIGKILL) instead, as by a crash
};

/// The faults that the fault walks make each file call give in turn, by the
/// name FailureNamed takes, with the message each stops a run with.
struct WalkedFault {
  const char* name;
  const char* message;
};
inline constexpr WalkedFault kWalkedFaults[] = {{"DiskFull", "Disk full"},
                                                {"DeviceIoError", "Device I/O error"},
                                                {"AccessError", "Path/File access error"},
                                                {"FileNotFound", "File not found"}};

/// The failure that a faulty program's FAULT argument names: DiskFull,
/// DeviceIoError, AccessError or FileNotFound (that fault), or Kill (the
/// process killed). False for any other word.
bool FailureNamed(const std::string& name, FileFault& fault, FailureKind& kind);

class FaultyFileServices;
/// The file services that a faulty program's first two arguments ask for,
/// installed: CALL, the 1-based number of the file call that fails (0:
/// none), and FAULT, as FailureNamed reads it. nullptr when they are not
/// such (the program then ends with status 2).
std::unique_ptr<FaultyFileServices> FaultyFileServicesFor(int argc, char** argv);

/// The count of the "file calls: N" line that a faulty program writes after
/// a run that ends well; 0 without one.
std::size_t FileCallsOf(const std::string& output);

/// The system's file services, counting every call; call number
/// `failAt` (1-based, 0 for none) fails with `fault` instead of running.
/// Installs itself while it lives.
class FaultyFileServices final : public FileServices {
 public:
  explicit FaultyFileServices(std::size_t failAt = 0, FileFault fault = FileFault::DiskFull,
                              FailureKind kind = FailureKind::Fault);
  ~FaultyFileServices() override;
  FaultyFileServices(const FaultyFileServices&) = delete;
  FaultyFileServices& operator=(const FaultyFileServices&) = delete;

  std::size_t calls() const { return calls_.size(); }
  /// One line per call, in order: the operation and the name it concerns
  /// ("Open CORVANTO.ASW", "Read CORVANTO.ASW", "Rename FROM TO", ...); a
  /// call on an open file names the file as it was opened or created.
  const std::vector<std::string>& callNames() const { return calls_; }
  std::size_t CountOf(const std::string& operation) const;
  /// The bytes that reads of files opened as `name` gave, all opens together.
  std::int64_t BytesReadFrom(const std::string& name) const;
  bool failed() const { return failed_; }

  FileFault Open(const std::string& name, FileMode mode, FileHandle& handle) override;
  FileFault CreateUnique(const std::string& directory, const std::string& stem,
                         const std::string& suffix, FileHandle& handle, std::string& name) override;
  FileFault Read(FileHandle handle, char* buffer, std::size_t capacity, std::size_t& got) override;
  FileFault Write(FileHandle handle, const char* bytes, std::size_t size) override;
  FileFault Length(FileHandle handle, std::int64_t& length) override;
  FileFault Seek(FileHandle handle, std::int64_t offset) override;
  FileFault StartFlushToDisk(FileHandle handle) override;
  FileFault FlushToDisk(FileHandle handle) override;
  FileFault Close(FileHandle handle) override;
  FileFault Status(const std::string& name, FileStatus& status) override;
  FileFault LinkStatus(const std::string& name, FileStatus& status) override;
  FileFault Remove(const std::string& pattern) override;
  FileFault FinalName(const std::string& name, std::string& finalName) override;
  FileFault Rename(const std::string& from, const std::string& to) override;
  FileFault KeepCopy(const std::string& from, const std::string& to) override;
  FileFault List(const std::string& directory, std::vector<std::string>& names) override;
  FileFault MakeDirectory(const std::string& name) override;
  FileFault RemoveEmptyDirectory(const std::string& name) override;
  FileFault FlushDirectory(const std::string& directory) override;
  FileFault Lock(const std::string& name, int waitSeconds, FileHandle& handle) override;
  FileFault Unlock(FileHandle handle) override;

 private:
  bool Fails(const std::string& call);
  std::string NameOf(FileHandle handle) const;

  std::size_t failAt_;
  FileFault fault_;
  FailureKind kind_;
  bool failed_ = false;
  std::vector<std::string> calls_;
  std::map<std::intptr_t, std::string> names_;  // what each open handle was opened as
  std::map<std::string, std::int64_t> bytesRead_;
  FileServices& system_;
};

}  // namespace corvanto
