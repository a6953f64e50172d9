// REST API file JSON rendered through the real program: the fixture's first
// page (frames, auto layout, a grid frame, a star, a polygon, vectors, text,
// a grey placeholder for the missing image, a section) must match its
// reference picture. SKETVANE_UPDATE_GOLDEN=1 writes the reference instead
// of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/test_paths.hpp"
#include "cli_test_golden.hpp"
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
  testing::expect_matches_reference(path("design.png"),
                                    fs::path(SKETVANE_TEST_DATA_DIR) / "render" / "rest_import_design.png");
}

}  // namespace
}  // namespace sketvane::cli
