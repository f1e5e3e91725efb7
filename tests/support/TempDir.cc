/*
 * Gives each test a directory of its own and the file helpers to fill and inspect it. The
 * constructor notes the current directory before moving into the new one, and the destructor goes
 * back there before it deletes anything. The current directory belongs to the whole process, so
 * nested objects must end in the reverse order of their making.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvanto {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const fs::path& parent) : previous_(fs::current_path()) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "corvanto";
  // Parameterized tests have slashes in their names, which would ask for missing subdirectories:
  // "Widths/Scan.Reads/0" becomes "Widths_Scan.Reads_0".
  std::replace(name.begin(), name.end(), '/', '_');
  // A random tail, and a directory that this call itself created: tests
  // that run at once never share one.
  static std::random_device device;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("no fresh temporary directory");
    std::string tail;
    for (int digit = 0; digit < 8; ++digit) tail += kDigits[device() % 36];
    const fs::path candidate = parent / (name + "." + tail);
    // A directory that already exists gives false, which leaves path_ empty and so draws another
    // tail; other errors throw.
    if (fs::create_directory(candidate)) path_ = candidate;
  }
  fs::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Windows refuses to remove a directory that is still the current one.
  fs::current_path(previous_, ignored);
  // Tests may leave read-only files and directories behind.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    // The iterator enters a subdirectory only on its next step, after this line has made it
    // readable.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

fs::path PlaceEveryUserReaches() {
  std::error_code ignored;
  for (const fs::path& place :
       {fs::temp_directory_path(ignored), fs::path("/tmp"), fs::path("/var/tmp")}) {
    if (place.empty() || !place.is_absolute()) continue;
    bool reached = fs::is_directory(place, ignored);
    for (fs::path at = place; reached; at = at.parent_path()) {
      const fs::perms perms = fs::status(at, ignored).permissions();
      reached = (perms & fs::perms::others_exec) != fs::perms::none;
      // The root is its own parent, so without this the climb would never end: /var/tmp checks
      // /var/tmp, /var, then /.
      if (at == at.root_path()) break;
    }
    if (reached) return place;
  }
  return {};
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  WriteBytes(path_ / name, bytes);
}

std::string TempDir::Read(const std::string& name) const { return ReadBytes(path_ / name); }

bool TempDir::Has(const std::string& name) const {
  std::error_code ignored;
  // The link itself is looked at, so one that points nowhere still counts as present.
  return fs::exists(fs::symlink_status(path_ / name, ignored));
}

std::vector<std::string> TempDir::Listing() const { return TempDirListing(path_); }

std::vector<std::string> TempDirListing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream input(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << input.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream output(file, std::ios::binary | std::ios::trunc);
  output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool SymbolicLinksWork() {
  static const bool work = [] {
    std::error_code error;
    const fs::path link = fs::temp_directory_path(error) /
                          ("corvanto-link-probe." + std::to_string(std::random_device{}()));
    fs::create_symlink("nowhere", link, error);
    if (error) return false;
    fs::remove(link, error);
    return true;
  }();
  return work;
}

}  // namespace corvanto
