#pragma once

// Test modules are WebAssembly text, turned into binaries by wabt's
// wat2wasm when a test runs, so the sources stay readable and no binary is
// kept in the tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir_test_support.hpp"
#include "base/test_paths.hpp"
#include "base/tool_run_test_support.hpp"

namespace sketvane::plugin::testing {

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path plugin_data(std::string_view name) {
  return std::filesystem::path(test_paths::data_dir()) / "plugin" / name;
}

// The binary of a text module; `flags` go to wat2wasm (e.g. "--no-check"
// for a module that must reach the validator unchecked). A module wat2wasm
// refuses is a test failure with its message.
inline std::vector<std::uint8_t> wat_file(const std::filesystem::path& path, std::string_view flags = "") {
  base::testing::TempDir dir;
  const std::string out = dir.at("module.wasm");
  const auto run = base::testing::run_tool("wat2wasm " + std::string(flags) + " '" + path.string() + "' -o '" + out + "'");
  EXPECT_EQ(run.status, 0) << path << ": " << run.output;
  return read_bytes(out);
}

inline std::vector<std::uint8_t> wat(std::string_view text, std::string_view flags = "") {
  base::testing::TempDir dir;
  const std::string in = dir.at("module.wat");
  std::ofstream(in) << text;
  return wat_file(in, flags);
}

}  // namespace sketvane::plugin::testing
