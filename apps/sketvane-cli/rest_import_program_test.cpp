// REST API file JSON rendered through the real program: the fixture's first
// page (frames, auto layout, a grid frame, a star, a polygon, vectors, text,
// a grey placeholder for the missing image, a section) must match its
// reference picture. SKETVANE_UPDATE_GOLDEN=1 writes the reference instead
// of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "format/rest/rest_fixture_test_support.hpp"
#include "render/golden_support.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class RestImportProgram : public testing::ScratchTest {};

TEST_F(RestImportProgram, TheFirstPageRendersAsItsReferencePicture) {
  std::ofstream(path("design.json"), std::ios::binary) << format::testing::rest_fixture_file();
  const testing::ProgramRun done =
      run({"--no-system-fonts", "render", "design.json", "-o", "design.png", "--page", "Design"});
  ASSERT_EQ(done.status, 0) << done.err;
  const auto picture = render::testing::read_png(path("design.png"));
  ASSERT_TRUE(picture) << "render writes design.png";
  const fs::path reference = fs::path(SKETVANE_TEST_DATA_DIR) / "render" / "rest_import_design.png";
  if (std::getenv("SKETVANE_UPDATE_GOLDEN")) {
    ASSERT_TRUE(render::testing::write_png(reference, *picture));
    return;
  }
  const auto expected = render::testing::read_png(reference);
  ASSERT_TRUE(expected) << "no reference " << reference << " (run with SKETVANE_UPDATE_GOLDEN=1)";
  ASSERT_EQ(picture->width, expected->width);
  ASSERT_EQ(picture->height, expected->height);
  // Anti-aliased edges may differ by a step of coverage between builds; no
  // layer may move, so at most 1% of the pixels may differ by more than 8
  // levels in a channel.
  EXPECT_LE(render::testing::mismatch(*picture, *expected, 8), 0.01);
}

}  // namespace
}  // namespace sketvane::cli
