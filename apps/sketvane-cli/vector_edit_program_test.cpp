// Vector editing through the real program: the point-editing command script
// of tests/scripts runs, and the ellipse it heals after deleting a point is
// exported as healed.png, which must match its reference picture.
// SKETVANE_UPDATE_GOLDEN=1 writes the reference instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "render/golden_support.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class VectorEditProgram : public testing::ScratchTest {};

TEST_F(VectorEditProgram, TheHealedPathMatchesItsReferencePicture) {
  const fs::path data(SKETVANE_TEST_DATA_DIR);
  const fs::path script = data / ".." / "scripts" / "vector_points.jsonl";
  const testing::ProgramRun done = run({"--no-system-fonts", "run", script.string()});
  ASSERT_EQ(done.status, 0) << done.err;
  const auto picture = render::testing::read_png(path("healed.png"));
  ASSERT_TRUE(picture) << "the script exports healed.png";
  // The exported ellipse is 100 x 100 at scale 1, less the bulge the healed
  // curve gives up on one side.
  EXPECT_GT(picture->width, 90u);
  EXPECT_GT(picture->height, 90u);
  const fs::path reference = data / "vector_edit" / "healed_ellipse.png";
  if (std::getenv("SKETVANE_UPDATE_GOLDEN")) {
    fs::create_directories(reference.parent_path());
    ASSERT_TRUE(render::testing::write_png(reference, *picture));
    return;
  }
  const auto expected = render::testing::read_png(reference);
  ASSERT_TRUE(expected) << "no reference " << reference << " (run with SKETVANE_UPDATE_GOLDEN=1)";
  // Anti-aliased edges may differ by a step of coverage between builds; the
  // curve itself must not move, so at most 1% of the pixels may differ by
  // more than 8 levels in a channel.
  EXPECT_LE(render::testing::mismatch(*picture, *expected, 8), 0.01);
}

}  // namespace
}  // namespace sketvane::cli
