#pragma once

// Helpers of the text tests: the tiny fixture fonts under tests/data/text,
// and a folder of font files made for one test.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir_test_support.hpp"
#include "base/test_paths.hpp"
#include "text/font_face.hpp"

namespace sketvane::text::testing {

inline std::filesystem::path fixture_path(const std::string& name) {
  return std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "text" / name;
}

inline std::vector<std::uint8_t> read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using base::testing::TempDir;

// Writes the file, making the folders on its way.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}
inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline FontFacePtr load_bytes(std::vector<std::uint8_t> bytes, std::uint32_t index = 0) {
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  auto face = FontFace::load(FontData::from_shared(shared), index);
  return face ? *face : nullptr;
}

inline FontFacePtr load_fixture(const std::string& name) { return load_bytes(read_fixture(name)); }

// A fixture face filed under another family (so that it stands in for a
// default or fallback family) with the style "Regular".
inline FontFacePtr load_fixture_as(const std::string& name, const std::string& family) {
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(read_fixture(name));
  auto face = FontFace::load(FontData::from_shared(shared), 0, family, "Regular");
  return face ? *face : nullptr;
}

}  // namespace sketvane::text::testing
