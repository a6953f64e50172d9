// REST API file JSON opened in the editor as people open files: File ▸ Open
// through the (stand-in) file dialog. The layers panel then lists the
// imported pages, and the notice says what was left out.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "format/rest/rest_fixture_test_support.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RestImportWindowTest : public PanelWindowTest {
 protected:
  // The dialog program answers with the text of "dialog-answer".
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    start_with_dialog_answer_file();
  }
};

TEST_F(RestImportWindowTest, FileOpenShowsThePagesAndWhatWasLeftOut) {
  const fs::path file = scratch_.path / "design.json";
  std::ofstream(file, std::ios::binary) << format::testing::rest_fixture_file();
  std::ofstream(scratch_.path / "dialog-answer") << file.string() << "\n";
  editor().result("ui.menu.invoke", R"({"id":"file.open"})");
  (void)wait_for("listItem", "Design");
  EXPECT_TRUE(find("listItem", "Notes")) << json::to_string(a11y());
  EXPECT_FALSE(find("listItem", "Page 1")) << "the starting page is gone";
  EXPECT_EQ(json::to_string(member(status(), "document")), R"("Fixture")");
  expect_notice(
      "design: 2 problems were repaired or left out while opening it, e.g. STICKY layers are not supported and were "
      "skipped");
}

}  // namespace
}  // namespace sketvane::app
