#pragma once

// Helpers shared by the document file's tests: running the system's zip
// tools on bytes we wrote, small real PNG files, and reading the raw
// headers of an archive to damage them on purpose.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/tool_run_test_support.hpp"

namespace sketvane::format::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
inline std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A folder of its own under the system's temporary folder, removed with
// everything in it.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "sketvane-format-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    path = templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    const auto file = path / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
};

using base::testing::ToolRun;
using base::testing::run_tool;

inline bool have_tool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

// A real RGB PNG of the given size whose pixels follow from `seed`, its data
// deflated at `level`.
inline std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, std::uint32_t seed,
                                          int level = 6) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  put_chunk(out, "IHDR", header);
  std::vector<std::uint8_t> raw;
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (std::uint32_t x = 0; x < width * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      raw.push_back(static_cast<std::uint8_t>(state >> 24));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), level);
  packed.resize(packed_size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

inline std::uint32_t le32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t le16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline void set_le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where each header of an archive without comments starts.
struct RawEntry {
  std::string name;
  std::size_t local = 0;    // local header
  std::size_t central = 0;  // central directory header
};

inline std::vector<RawEntry> raw_entries(const std::vector<std::uint8_t>& zip) {
  std::vector<RawEntry> entries;
  if (zip.size() < 22) return entries;
  const std::size_t end = zip.size() - 22;
  const std::size_t count = le16_at(zip, end + 10);
  std::size_t at = le32_at(zip, end + 16);
  for (std::size_t i = 0; i < count && at + 46 <= zip.size(); ++i) {
    const std::size_t name_len = le16_at(zip, at + 28);
    const std::size_t extra_len = le16_at(zip, at + 30);
    const std::size_t comment_len = le16_at(zip, at + 32);
    RawEntry e;
    e.name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), name_len);
    e.central = at;
    e.local = le32_at(zip, at + 42);
    entries.push_back(e);
    at += 46 + name_len + extra_len + comment_len;
  }
  return entries;
}

// Sets the uncompressed size an entry declares, in both of its headers.
inline void declare_size(std::vector<std::uint8_t>& zip, const RawEntry& e, std::uint32_t size) {
  set_le32(zip, e.local + 22, size);
  set_le32(zip, e.central + 24, size);
}

}  // namespace sketvane::format::testing
