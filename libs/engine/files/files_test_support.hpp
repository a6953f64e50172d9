#pragma once

// Test support for the file commands and loaders: a fresh folder per test
// and writing small files into it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/temp_dir_test_support.hpp"

namespace sketvane::engine::testing {

using base::testing::TempDir;

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace sketvane::engine::testing
