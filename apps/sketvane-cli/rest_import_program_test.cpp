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

// A file's layer, paint, effect and bound-field names come back in the
// import's notes as the file gave them, so a control character among them
// would act on the terminal that `info` writes to: they are shown as
// escapes, one note to a line.
TEST_F(RestImportProgram, NotesShowControlCharactersOfTheFileAsEscapes) {
  std::ofstream(path("hostile.json"), std::ios::binary) << R"({"name": "T", "document": {"type": "DOCUMENT",
    "children": [{"type": "CANVAS", "name": "P", "children": [
      {"type": "RECTANGLE\u001b[31m", "id": "1:2"},
      {"type": "RECTANGLE", "id": "1:3", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 10, "height": 10},
       "fills": [{"type": "SHINY\u001b]0;title\u0007", "color": {"r": 1, "g": 0, "b": 0, "a": 1}}],
       "effects": [{"type": "GLOW\r\nnote: forged"}],
       "boundVariables": {"odd\nkey": {"type": "VARIABLE_ALIAS", "id": "v"}}}]}]}})";
  const testing::ProgramRun done = run({"info", "hostile.json"});
  ASSERT_EQ(done.status, 0) << done.err;
  const std::string all = done.out + done.err;
  for (const char c : {'\x1b', '\x07', '\r'}) EXPECT_EQ(all.find(c), std::string::npos) << int(c) << all;
  for (const std::string note : {"note: RECTANGLE\\u001b[31m layers are not supported and were skipped\n",
                                 "note: SHINY\\u001b]0;title\\u0007 paints are not supported and were skipped\n",
                                 "note: GLOW\\r\\nnote: forged effects are not supported and were skipped\n",
                                 "note: variables bound to `odd\\nkey` are not supported and were skipped\n"})
    EXPECT_NE(all.find(note), std::string::npos) << note << all;
}

}  // namespace
}  // namespace sketvane::cli
