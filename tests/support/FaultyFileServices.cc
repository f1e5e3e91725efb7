/*
 * Passes file calls on to the system's file services while logging them, and makes one chosen call
 * fail or kill the process. An operation builds a line from its name and its file, hands it to
 * Fails, and goes on to system_ only when that returns false; Close and Unlock differ. The log
 * doubles as the call counter, so its length decides which call fails. Handles are turned back
 * into names through names_, which Open and CreateUnique fill. The free functions read a test
 * program's arguments and its reported call count.
 */
#include "support/FaultyFileServices.h"

#include <algorithm>
#include <cstdlib>

#include "support/RunProgram.h"

namespace corvanto {

// On false, `fault` is left as it was, though `kind` has already been written. Kill also sets a
// fault so that both results are defined on success; Fails acts on the kind before that fault
// could be returned.
bool FailureNamed(const std::string& name, FileFault& fault, FailureKind& kind) {
  kind = name == "Kill" ? FailureKind::Kill : FailureKind::Fault;
  if (name == "DiskFull")
    fault = FileFault::DiskFull;
  else if (name == "DeviceIoError")
    fault = FileFault::DeviceIoError;
  else if (name == "AccessError")
    fault = FileFault::AccessError;
  else if (name == "FileNotFound" || name == "Kill")
    fault = FileFault::FileNotFound;
  else
    return false;
  return true;
}

std::unique_ptr<FaultyFileServices> FaultyFileServicesFor(int argc, char** argv) {
  FileFault fault;
  FailureKind kind;
  // The count is tested first, so argv[2] is read only when it exists.
  if (argc < 3 || !FailureNamed(argv[2], fault, kind)) return nullptr;
  const auto failAt = static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10));
  return std::make_unique<FaultyFileServices>(failAt, fault, kind);
}

// Takes the last mark, so earlier output that holds the same words does no harm. The number ends
// at the first non-digit: "file calls: 12" and a line end give 12. A mark with no number after it
// makes std::stoul throw.
std::size_t FileCallsOf(const std::string& output) {
  const std::string mark = "file calls: ";
  const std::size_t at = output.rfind(mark);
  return at == std::string::npos ? 0 : std::stoul(output.substr(at + mark.size()));
}

FaultyFileServices::FaultyFileServices(std::size_t failAt, FileFault fault, FailureKind kind)
    : failAt_(failAt), fault_(fault), kind_(kind), system_(SystemFileServices()) {
  // From here on the installed services point at this object, so it must outlive the file work
  // under test.
  UseFileServices(this);
}

// Passes nullptr, not whatever was installed before, so nested instances do not restore one
// another.
FaultyFileServices::~FaultyFileServices() { UseFileServices(nullptr); }

// The space after the operation keeps "Remove" from counting "RemoveEmptyDirectory" lines. The
// exact match is for lines without a name, such as "Unlock". An operation with a name, "Open A",
// also works and narrows the count.
std::size_t FaultyFileServices::CountOf(const std::string& operation) const {
  return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) {
    return c == operation || c.rfind(operation + " ", 0) == 0;
  }));
}

// Entries stay after Close, and a reused handle value takes the name of its latest open. Handles
// from Lock are not recorded and give "?".
std::string FaultyFileServices::NameOf(FileHandle handle) const {
  const auto found = names_.find(handle.value);
  return found == names_.end() ? "?" : found->second;
}

// The call is logged before the comparison, which makes failAt_ 1-based: with 3, the third call
// finds three lines and fails. The match is exact, so later calls run normally, and 0 never
// matches because the log already holds a line.
bool FaultyFileServices::Fails(const std::string& call) {
  calls_.push_back(call);
  if (calls_.size() != failAt_) return false;
  if (kind_ == FailureKind::Kill) KillThisProcess();
  failed_ = true;
  return true;
}

FileFault FaultyFileServices::Open(const std::string& name, FileMode mode, FileHandle& handle) {
  if (Fails("Open " + name)) return fault_;
  const FileFault fault = system_.Open(name, mode, handle);
  // Only a successful open has a handle worth naming; on an injected fault `handle` is not
  // touched.
  if (fault == FileFault::None) names_[handle.value] = name;
  return fault;
}

FileFault FaultyFileServices::CreateUnique(const std::string& directory, const std::string& stem,
                                           const std::string& suffix, FileHandle& handle,
                                           std::string& name) {
  // The final name does not exist yet, so the log shows directory and stem; later calls on the
  // handle show the name that was made.
  if (Fails("CreateUnique " + directory + stem)) return fault_;
  const FileFault fault = system_.CreateUnique(directory, stem, suffix, handle, name);
  if (fault == FileFault::None) names_[handle.value] = name;
  return fault;
}

FileFault FaultyFileServices::Read(FileHandle handle, char* buffer, std::size_t capacity,
                                   std::size_t& got) {
  if (Fails("Read " + NameOf(handle))) return fault_;
  const FileFault fault = system_.Read(handle, buffer, capacity, got);
  // Adds the bytes delivered, not the capacity asked for, under the file's name, so the sum
  // carries on over a reopening.
  if (fault == FileFault::None) bytesRead_[NameOf(handle)] += static_cast<std::int64_t>(got);
  return fault;
}

std::int64_t FaultyFileServices::BytesReadFrom(const std::string& name) const {
  const auto found = bytesRead_.find(name);
  return found == bytesRead_.end() ? 0 : found->second;
}

FileFault FaultyFileServices::Write(FileHandle handle, const char* bytes, std::size_t size) {
  // An injected fault writes nothing at all; a partly written block is not imitated.
  if (Fails("Write " + NameOf(handle))) return fault_;
  return system_.Write(handle, bytes, size);
}

FileFault FaultyFileServices::Length(FileHandle handle, std::int64_t& length) {
  if (Fails("Length " + NameOf(handle))) return fault_;
  return system_.Length(handle, length);
}

FileFault FaultyFileServices::Seek(FileHandle handle, std::int64_t offset) {
  if (Fails("Seek " + NameOf(handle))) return fault_;
  return system_.Seek(handle, offset);
}

// Starting a flush and FlushToDisk are numbered separately, so a run can fail at either one.
FileFault FaultyFileServices::StartFlushToDisk(FileHandle handle) {
  if (Fails("StartFlushToDisk " + NameOf(handle))) return fault_;
  return system_.StartFlushToDisk(handle);
}

FileFault FaultyFileServices::FlushToDisk(FileHandle handle) {
  if (Fails("FlushToDisk " + NameOf(handle))) return fault_;
  return system_.FlushToDisk(handle);
}

FileFault FaultyFileServices::Close(FileHandle handle) {
  // A failed close still lets the handle go, as close(2) does.
  if (Fails("Close " + NameOf(handle))) {
    (void)system_.Close(handle);
    // The injected fault is reported whatever the real close gave. With Kill the process ends
    // inside Fails, before that close.
    return fault_;
  }
  return system_.Close(handle);
}

FileFault FaultyFileServices::Status(const std::string& name, FileStatus& status) {
  if (Fails("Status " + name)) return fault_;
  return system_.Status(name, status);
}

FileFault FaultyFileServices::LinkStatus(const std::string& name, FileStatus& status) {
  if (Fails("LinkStatus " + name)) return fault_;
  return system_.LinkStatus(name, status);
}

FileFault FaultyFileServices::Remove(const std::string& pattern) {
  if (Fails("Remove " + pattern)) return fault_;
  return system_.Remove(pattern);
}

FileFault FaultyFileServices::FinalName(const std::string& name, std::string& finalName) {
  if (Fails("FinalName " + name)) return fault_;
  return system_.FinalName(name, finalName);
}

FileFault FaultyFileServices::Rename(const std::string& from, const std::string& to) {
  if (Fails("Rename " + from + " " + to)) return fault_;
  return system_.Rename(from, to);
}

FileFault FaultyFileServices::KeepCopy(const std::string& from, const std::string& to) {
  if (Fails("KeepCopy " + from)) return fault_;
  return system_.KeepCopy(from, to);
}

FileFault FaultyFileServices::List(const std::string& directory, std::vector<std::string>& names) {
  if (Fails("List " + directory)) return fault_;
  return system_.List(directory, names);
}

FileFault FaultyFileServices::MakeDirectory(const std::string& name) {
  if (Fails("MakeDirectory " + name)) return fault_;
  return system_.MakeDirectory(name);
}

FileFault FaultyFileServices::RemoveEmptyDirectory(const std::string& name) {
  if (Fails("RemoveEmptyDirectory " + name)) return fault_;
  return system_.RemoveEmptyDirectory(name);
}

FileFault FaultyFileServices::FlushDirectory(const std::string& directory) {
  if (Fails("FlushDirectory " + directory)) return fault_;
  return system_.FlushDirectory(directory);
}

// An injected fault comes back at once, without waiting `waitSeconds`.
FileFault FaultyFileServices::Lock(const std::string& name, int waitSeconds, FileHandle& handle) {
  if (Fails("Lock " + name)) return fault_;
  return system_.Lock(name, waitSeconds, handle);
}

// Unlock still takes a number. If it is call 9 and failAt_ is 9, nothing fails in that run: the
// next call is already number 10, and failed() stays false.
FileFault FaultyFileServices::Unlock(FileHandle handle) {
  // Letting go of the lock is never made to fail: the process end would
  // let go of it all the same.
  calls_.push_back("Unlock");
  return system_.Unlock(handle);
}

}  // namespace corvanto
