#pragma once

// A fresh folder per test under the system's temporary folder, removed
// with everything in it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace sketvane::base::testing {

class TempDir {
 public:
  // A folder that cannot be made is a failure; nothing is removed then,
  // and files put under its name fail to open rather than landing
  // elsewhere.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sketvane-test-XXXXXX").string();
    made_ = ::mkdtemp(pattern.data()) != nullptr;
    EXPECT_TRUE(made_) << "cannot make " << pattern;
    path_ = pattern;
  }
  ~TempDir() {
    if (!made_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  std::string at(std::string_view name) const { return file(name).string(); }

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

}  // namespace sketvane::base::testing
