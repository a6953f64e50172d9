#pragma once

// A picture the program wrote, compared with its reference under
// tests/data; SKETVANE_UPDATE_GOLDEN=1 in the environment writes the
// reference instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/golden_support.hpp"

namespace sketvane::cli::testing {

// Anti-aliased edges may differ by a step of coverage between builds; no
// layer may move, so at most 1% of the pixels may differ by more than 8
// levels in a channel.
inline void expect_matches_reference(const std::string& written, const std::filesystem::path& reference) {
  const auto picture = render::testing::read_png(written);
  ASSERT_TRUE(picture) << "the program writes " << written;
  if (std::getenv("SKETVANE_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(render::testing::write_png(reference, *picture));
    return;
  }
  const auto expected = render::testing::read_png(reference);
  ASSERT_TRUE(expected) << "no reference " << reference << " (run with SKETVANE_UPDATE_GOLDEN=1)";
  ASSERT_EQ(picture->width, expected->width);
  ASSERT_EQ(picture->height, expected->height);
  EXPECT_LE(render::testing::mismatch(*picture, *expected, 8), 0.01);
}

}  // namespace sketvane::cli::testing
