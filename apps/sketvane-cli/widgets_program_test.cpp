// A counter widget as users see it: the command script of
// tests/scripts/plugins/widgets.jsonl.in (written at build time with its
// modules into "plugin-scripts" beside the console program) places and
// clicks it and saves the document; the program's picture of that document
// is a PNG that pngcheck accepts and that shows the widget as its
// reference does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/test_paths.hpp"
#include "cli_test_golden.hpp"
#include "cli_test_program.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class WidgetsProgram : public testing::ScratchTest {};

TEST_F(WidgetsProgram, TheClickedCounterRendersAsItsReferencePicture) {
  const fs::path script = fs::path(SKETVANE_CLI_PATH).parent_path() / "plugin-scripts" / "widgets.jsonl";
  ASSERT_TRUE(fs::exists(script)) << script;
  // The script ends on a refused click, after the save.
  const testing::ProgramRun ran = run({"--no-system-fonts", "run", script.string()});
  ASSERT_EQ(ran.status, 1) << ran.err;
  ASSERT_TRUE(fs::exists(path("widgets.sketvane"))) << ran.err;
  const testing::ProgramRun drawn = run({"--no-system-fonts", "render", "widgets.sketvane", "-o", "widgets.png"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const std::string check = "pngcheck -q '" + path("widgets.png") + "' > /dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0) << "pngcheck refuses " << path("widgets.png");
  testing::expect_matches_reference(path("widgets.png"), fs::path(SKETVANE_TEST_DATA_DIR) / "plugins" / "widgets.png");
}

}  // namespace
}  // namespace sketvane::cli
