// A .fig file opened in the editor as people open files: File ▸ Open
// through the (stand-in) file dialog. The layers panel then lists the
// imported pages, and the notice says what was left out.

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>

#include "format/fig/export/fig_archive.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/rest/rest_fixture_test_support.hpp"
#include "format/rest/rest_import.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class FigImportWindowTest : public PanelWindowTest {
 protected:
  // The dialog program answers with the text of "dialog-answer".
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    start_with_dialog_answer_file();
  }
};

TEST_F(FigImportWindowTest, FileOpenShowsThePagesAndWhatWasLeftOut) {
  // The REST fixture's document written as a .fig file by the program's
  // own writer.
  const std::string text = format::testing::rest_fixture_file();
  auto rest = format::import_rest_file(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), nullptr, {});
  ASSERT_TRUE(rest && *rest);
  auto fig = format::export_fig((*rest)->document, std::nullopt);
  ASSERT_TRUE(fig.has_value());
  const fs::path file = scratch_.path / "design.fig";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(fig->bytes.data()),
                                              static_cast<std::streamsize>(fig->bytes.size()));
  std::ofstream(scratch_.path / "dialog-answer") << file.string() << "\n";
  editor().result("ui.menu.invoke", R"({"id":"file.open"})");
  (void)wait_for("listItem", "Design");
  EXPECT_TRUE(find("listItem", "Notes")) << json::to_string(a11y());
  EXPECT_FALSE(find("listItem", "Page 1")) << "the starting page is gone";
  EXPECT_EQ(json::to_string(member(status(), "document")), R"("Fixture")");
  expect_notice(std::string("design: 2 problems were repaired or left out while opening it, e.g. ") +
                std::string(format::kFigNotMappedYet));
}

}  // namespace
}  // namespace sketvane::app
