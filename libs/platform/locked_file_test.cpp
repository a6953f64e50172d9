#include "platform/locked_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A lock belongs to one open file, so a second open of the same name is
// refused even in this process, until the holder lets go.
TEST(LockedFile, OneHolderAtATimeAndFreedWithTheHolder) {
  testing::ScratchDir dir;
  const auto path = dir.path / "lock";
  auto first = LockedFile::lock(path, false);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(LockedFile::lock(path, false), nullptr);
  first.reset();
  EXPECT_NE(LockedFile::lock(path, false), nullptr);
}

TEST(LockedFile, TruncatesOnlyWhenAsked) {
  testing::ScratchDir dir;
  const auto path = dir.path / "lock";
  std::ofstream(path) << "pid 42";
  EXPECT_NE(LockedFile::lock(path, false), nullptr);
  EXPECT_EQ(read_all(path), "pid 42");
  EXPECT_NE(LockedFile::lock(path, true), nullptr);
  EXPECT_EQ(read_all(path), "");
}

TEST(LockedFile, MissingFolderGivesNone) {
  testing::ScratchDir dir;
  EXPECT_EQ(LockedFile::lock(dir.path / "no" / "lock", false), nullptr);
}

}  // namespace
}  // namespace sketvane::platform
