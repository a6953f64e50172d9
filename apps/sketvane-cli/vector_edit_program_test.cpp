// Vector editing through the real program: the point-editing command script
// of tests/scripts runs, and the ellipse it heals after deleting a point is
// exported as healed.png, which must match its reference picture.
// SKETVANE_UPDATE_GOLDEN=1 writes the reference instead of comparing.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/test_paths.hpp"
#include "cli_test_golden.hpp"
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
  testing::expect_matches_reference(path("healed.png"), data / "vector_edit" / "healed_ellipse.png");
}

}  // namespace
}  // namespace sketvane::cli
