// A .fig file opened in the editor as people open files: File ▸ Open
// through the (stand-in) file dialog. The layers panel then lists the
// imported pages, the notice says what was left out, and the file's
// variables and shared styles are the editor's to use.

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
  expect_notice(std::string("design: ") + std::string(format::kFigNotMappedYet));
}

TEST_F(FigImportWindowTest, TheReopenedFilesVariablesAndPaintStyleAreShown) {
  // A paint style on a rectangle and a collection of two modes, exported
  // as .fig by the program itself.
  exec("file.new");
  const json::Value made = exec("node.create", R"({"type":"rectangle","name":"Swatch","width":100,"height":40})");
  const std::string swatch = std::to_string(member(made, "id").as_u64());
  exec("fill.set", R"({"ids":[)" + swatch + R"(],"color":"#3366FF"})");
  exec("style.create", R"({"type":"paint","name":"Brand","from":)" + swatch + "}");
  exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Dark"]})");
  exec("variable.create", R"({"collection":"Theme","name":"gap","type":"number","values":{"Light":8,"Dark":16}})");
  const fs::path file = scratch_.path / "theme.fig";
  const json::Value exported = exec("file.export", R"({"path":")" + file.string() + R"("})");
  ASSERT_TRUE(fs::exists(file)) << json::to_string(exported);
  // File ▸ Open is the test above; here the file opens by its command.
  const json::Value opened = exec("file.open", R"({"path":")" + file.string() + R"("})");
  EXPECT_EQ(json::to_string(member(opened, "index")), "1") << json::to_string(opened);
  (void)wait_for("treeItem", "Swatch");

  // The Design tab of the reopened rectangle names its paint style.
  std::string page_id;
  for (const json::Value& p : exec("page.list").as_array())
    if (member(p, "current").as_bool()) page_id = std::to_string(member(p, "id").as_u64());
  const json::Value page = exec("node.get", R"({"id":)" + page_id + R"(,"depth":1})");
  std::string reopened;
  for (const json::Value& child : member(page, "children").as_array())
    if (member(child, "name").if_string() == std::optional<std::string_view>("Swatch"))
      reopened = std::to_string(member(child, "id").as_u64());
  ASSERT_FALSE(reopened.empty()) << json::to_string(page);
  exec("select.set", R"({"ids":[)" + reopened + "]}");
  (void)wait_for("button", "Brand");

  // The variables window lists the collection's two modes.
  editor().result("ui.set", R"({"variables":"Theme"})");
  (void)wait_for("listItem", "gap");
  // The mode columns' headers, in the collection's order.
  const Widget light = wait_for("button", "Light");
  const Widget dark = wait_for("button", "Dark");
  EXPECT_LT(light.bounds[0], dark.bounds[0]);
}

}  // namespace
}  // namespace sketvane::app
