#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvanto {

/// A fresh directory of its own for one test, named after it, removed with
/// its contents at the end. The process's current directory moves into it
/// while it lives (the door reads its answer and drop files there) and goes
/// back afterwards.
class TempDir {
 public:
  TempDir();
  /// The same under `parent` instead of the system's temporary directory.
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Writes `bytes` to the file `name` inside the directory.
  void Write(const std::string& name, const std::string& bytes) const;
  /// The bytes of the file `name` inside the directory.
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;
  /// The names of the directory's entries, sorted.
  std::vector<std::string> Listing() const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

/// A directory that every user of the machine may reach (it and each one
/// above it searchable by all), for the tests that run a program as another
/// user: the system's temporary directory where it is so ($TMPDIR may be a
/// private one), else /tmp or /var/tmp; empty when none is.
std::filesystem::path PlaceEveryUserReaches();

/// The bytes of a whole file; "" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);
/// Writes a whole file.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

/// The names of the entries of `directory`, sorted.
std::vector<std::string> TempDirListing(const std::filesystem::path& directory);

/// False where a test cannot make a symbolic link that the door follows:
/// on Windows, and under Wine, where a Unix link is not a Windows link.
bool SymbolicLinksWork();
inline constexpr const char* kNoSymbolicLinks =
    "symbolic links cannot be made here (a Unix link is not a Windows link)";

}  // namespace corvanto
