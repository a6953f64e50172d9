/*
 * Checks the file kind told from a path against a table of names, without touching the disk.
 */
#include "doc/tree/file_kind.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::doc {
namespace {

TEST(FileKind, FromTheNameAlone) {
  // `x.PNG` followed by two non-ASCII bytes has a five-byte extension, so it passes the length
  // check and fails only on comparison. `x.sketvanes` has a nine-letter extension, one more than
  // the longest known one, and is refused by length alone. `dir/` and `a/..` stop earlier, at the
  // name itself.
  const std::vector<std::pair<std::string_view, FileKind>> cases = {
      {"home.sketvane", FileKind::Document},
      {"Home.SKETVANE", FileKind::Document},
      {"/work/designs/Home.SketVane", FileKind::Document},
      {"C:\\designs\\home.sketvane", FileKind::Document},
      {"archive.fig", FileKind::Fig},
      {"logo.Svg", FileKind::Svg},
      {"photo.JPEG", FileKind::Image},
      {"scan.tiff", FileKind::Image},
      {"a.b.png", FileKind::Image},
      {"x.jpg", FileKind::Image},
      {"x.gif", FileKind::Image},
      {"x.bmp", FileKind::Image},
      {"x.tif", FileKind::Image},
      {"x.webp", FileKind::Image},
      // No extension, a leading dot only, a trailing dot, a parent link.
      {"README", FileKind::Other},
      {".fig", FileKind::Other},
      {"dir/.svg", FileKind::Other},
      {"notes.", FileKind::Other},
      {"../..", FileKind::Other},
      {"a/..", FileKind::Other},
      {"", FileKind::Other},
      {"dir/", FileKind::Other},
      // Near misses.
      {"image.jpe", FileKind::Other},
      {"file.sketvane.bak", FileKind::Other},
      {"fig", FileKind::Other},
      {"x.pngx", FileKind::Other},
      {"x.PNG\xC3\xA9", FileKind::Other},
      {"x.sketvanes", FileKind::Other},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(file_kind_from_extension(path), kind) << path;
}

}  // namespace
}  // namespace sketvane::doc
