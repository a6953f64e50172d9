#pragma once

// Test modules are WebAssembly text, turned into binaries by wabt's
// wat2wasm when a test runs, so the sources stay readable and no binary is
// kept in the tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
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

// A module compiled from C the way plugin authors build one: clang for
// wasm32 without a C library, linked by wasm-ld (Debian's clang names the
// linker after its version, so the two run apart).
inline std::vector<std::uint8_t> c_module(const std::filesystem::path& source, std::string_view cflags = "",
                                          std::string_view ldflags = "") {
  base::testing::TempDir dir;
  const std::string object = dir.at("module.o");
  const std::string out = dir.at("module.wasm");
  const auto compile = base::testing::run_tool("clang-16 --target=wasm32 -nostdlib -O2 " + std::string(cflags) +
                                               " -c '" + source.string() + "' -o '" + object + "'");
  EXPECT_EQ(compile.status, 0) << source << ": " << compile.output;
  const auto link = base::testing::run_tool("wasm-ld --no-entry " + std::string(ldflags) + " '" + object + "' -o '" +
                                            out + "'");
  EXPECT_EQ(link.status, 0) << source << ": " << link.output;
  return read_bytes(out);
}

inline std::filesystem::path write_temp(const base::testing::TempDir& dir, std::string_view name,
                                        std::span<const std::uint8_t> bytes) {
  const auto path = dir.file(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace sketvane::plugin::testing
