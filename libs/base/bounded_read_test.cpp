#include "base/bounded_read.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

#include "base/temp_dir_test_support.hpp"

namespace sketvane::base {
namespace {

using Kind = BoundedReadError::Kind;

void write_bytes(const std::filesystem::path& path, std::size_t n) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(n, 'x');
}

TEST(BoundedRead, LimitTextNamesTheLimitInItsLargestWholeUnit) {
  EXPECT_EQ(byte_limit_text(268'435'456), "256 MiB (268435456 bytes)");
  EXPECT_EQ(byte_limit_text(2'147'483'648), "2 GiB (2147483648 bytes)");
  EXPECT_EQ(byte_limit_text(1024), "1 KiB (1024 bytes)");
  EXPECT_EQ(byte_limit_text(1000), "1000 bytes");
  EXPECT_EQ(byte_limit_text(0), "0 bytes");
}

TEST(BoundedRead, ReadsUpToTheLimitAndRefusesOneByteMore) {
  testing::TempDir dir;
  write_bytes(dir.file("at"), 64);
  write_bytes(dir.file("over"), 65);
  const BoundedRead how{.limit = 64, .what = "a test file"};
  auto at = read_bounded_file(dir.file("at"), how);
  ASSERT_TRUE(at.has_value()) << at.error().text;
  EXPECT_EQ(at->size(), 64u);
  auto over = read_bounded_text_file(dir.file("over"), how);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, Kind::TooLarge);
  EXPECT_EQ(over.error().text, dir.at("over") + ": larger than 64 bytes, the most a test file may have");
}

TEST(BoundedRead, RefusesALargeSparseFileBeforeReadingIt) {
  testing::TempDir dir;
  const auto path = dir.file("sparse");
  { std::ofstream(path, std::ios::binary).put('x'); }
  // Three gigabytes that take no disk space: a read of them would take
  // seconds and the memory of the whole size.
  ASSERT_EQ(::truncate(path.c_str(), 3'221'225'472), 0);
  auto read = read_bounded_file(path, {.limit = 268'435'456, .what = "a variables file"});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, Kind::TooLarge);
  EXPECT_EQ(read.error().text,
            path.string() + ": larger than 256 MiB (268435456 bytes), the most a variables file may have");
}

TEST(BoundedRead, StopsReadingAtTheLimitWhateverTheSizeSaid) {
  // The kernel's status files say their size is 0 and hold more: what the
  // descriptor's size said must not let the reading go on past the limit.
  struct stat st{};
  ASSERT_EQ(::stat("/proc/self/status", &st), 0);
  ASSERT_EQ(st.st_size, 0);
  auto read = read_bounded_file("/proc/self/status", {.limit = 16});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, Kind::TooLarge);
  auto whole = read_bounded_file("/proc/self/status", {.limit = 1 << 20});
  ASSERT_TRUE(whole.has_value()) << whole.error().text;
  EXPECT_GT(whole->size(), 16u);
}

TEST(BoundedRead, AFileThatKeptItsSizeCostsItsSizeAndNoMore) {
  // The end is looked for past the size the file had when it was opened:
  // growing the content to look for it would take twice the file.
  testing::TempDir dir;
  write_bytes(dir.file("kept"), (3 << 20) + 5);
  auto read = read_bounded_file(dir.file("kept"), {.limit = 64 << 20});
  ASSERT_TRUE(read.has_value()) << read.error().text;
  EXPECT_EQ(read->size(), (3u << 20) + 5);
  EXPECT_EQ(read->capacity(), read->size());
}

TEST(BoundedRead, AFileThatGrowsAfterItWasOpenedStopsAtTheLimit) {
  testing::TempDir dir;
  const auto path = dir.file("growing");
  write_bytes(path, 10);
  auto file = BoundedFile::open(path, {.limit = 64, .what = "a test file"});
  ASSERT_TRUE(file.has_value()) << file.error().text;
  EXPECT_EQ(file->size(), 10u);
  { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'y'); }
  auto read = file->read_all();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, Kind::TooLarge);
  EXPECT_EQ(read.error().text, dir.at("growing") + ": larger than 64 bytes, the most a test file may have");

  // Within the limit, what it holds when it is read is what comes back.
  write_bytes(path, 10);
  auto small = BoundedFile::open(path, {.limit = 64});
  ASSERT_TRUE(small.has_value());
  { std::ofstream(path, std::ios::binary | std::ios::app) << "tail"; }
  auto whole = small->read_all_text();
  ASSERT_TRUE(whole.has_value()) << whole.error().text;
  EXPECT_EQ(*whole, std::string(10, 'x') + "tail");
}

TEST(BoundedRead, AnOpenedFileTellsItsSizeAndTimeAndReadsAtAnOffset) {
  testing::TempDir dir;
  const auto path = dir.file("letters");
  { std::ofstream(path, std::ios::binary) << "abcdefgh"; }
  auto file = BoundedFile::open(path, {.limit = 8});
  ASSERT_TRUE(file.has_value()) << file.error().text;
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(file->size(), 8u);
  EXPECT_EQ(file->modified_ns(), static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
  std::array<std::uint8_t, 4> part{};
  EXPECT_EQ(file->read_at(2, part), 4u);
  EXPECT_EQ(std::string(part.begin(), part.end()), "cdef");
  EXPECT_EQ(file->read_at(6, part), 2u);  // fewer at the end
  EXPECT_EQ(file->read_at(20, part), 0u);
  // Reading at an offset leaves the whole read whole.
  auto whole = file->read_all_text();
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, "abcdefgh");
  // At the limit it is taken; one byte more is refused on the size alone.
  auto over = BoundedFile::open(path, {.limit = 7, .what = "a test file"});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, Kind::TooLarge);
}

TEST(BoundedRead, WhatIsNotARegularFileIsRefused) {
  testing::TempDir dir;
  // A pipe with no writer: opening must not wait for one, nor reading.
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.file("pipe"), dir.file("link-to-pipe"));
  write_bytes(dir.file("plain"), 3);
  std::filesystem::create_symlink(dir.file("plain"), dir.file("link"));
  struct Case {
    std::string name;
    std::filesystem::path path;
    bool no_follow;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases{
      {"pipe", dir.file("pipe"), false, Kind::NotAFile, dir.at("pipe") + " is not a file"},
      {"link to a pipe", dir.file("link-to-pipe"), false, Kind::NotAFile, dir.at("link-to-pipe") + " is not a file"},
      {"device", "/dev/zero", false, Kind::NotAFile, "/dev/zero is not a file"},
      {"folder", dir.path(), false, Kind::System, dir.path().string() + ": Is a directory"},
      {"missing", dir.file("none"), false, Kind::System, dir.at("none") + ": No such file or directory"},
      {"link refused", dir.file("link"), true, Kind::System,
       dir.at("link") + ": Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_bounded_file(c.path, {.limit = 1024, .no_follow = c.no_follow});
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_EQ(read.error().text, c.text);
  }
  auto followed = read_bounded_file(dir.file("link"), {.limit = 1024});
  ASSERT_TRUE(followed.has_value()) << followed.error().text;
  EXPECT_EQ(followed->size(), 3u);
}

}  // namespace
}  // namespace sketvane::base
